#pragma once
// The process's invoke key: proves that a call came from the page script the shell injected.
#include <string>
#include <string_view>

namespace vornex {

class InvokeKey {
public:
    // 16 bytes from the system's cryptographic source, Z85-encoded: 20 characters.
    static InvokeKey generate();
    explicit InvokeKey(std::string text) : text_(std::move(text)) {}

    // Compares in time that depends only on the lengths, never on where the texts differ.
    bool matches(std::string_view candidate) const;
    // Only the page script may carry this text; never log it.
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace vornex
