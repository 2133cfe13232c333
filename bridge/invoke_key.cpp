#include "bridge/invoke_key.hpp"

#include <array>
#include <cstdint>

#include "support/random.hpp"
#include "support/z85.hpp"

namespace vornex {

InvokeKey InvokeKey::generate() {
    std::array<std::uint8_t, 16> bytes{};
    fill_random(bytes);
    return InvokeKey(*z85::encode(bytes));
}

bool InvokeKey::matches(std::string_view candidate) const {
    // Walk the whole stored key whatever the candidate holds, folding every difference into one
    // accumulator, so the time taken tells nothing about a partial match.
    unsigned char diff = candidate.size() == text_.size() ? 0 : 1;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        unsigned char c = i < candidate.size() ? static_cast<unsigned char>(candidate[i]) : 0;
        diff |= static_cast<unsigned char>(c ^ static_cast<unsigned char>(text_[i]));
    }
    volatile unsigned char sink = diff;
    return sink == 0;
}

}  // namespace vornex
