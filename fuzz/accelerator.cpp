// Arbitrary text into the accelerator parser: it must either fail with one of its messages or
// give an accelerator whose outputs are usable and whose canonical text reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/accelerator.hpp"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

std::string canonical_text(const vornex::Accelerator& accelerator) {
    using vornex::Modifier;
    std::string text;
    // A different order and spacing from the display text, so the reparse exercises both.
    if (accelerator.mods.has(Modifier::Super)) text += "Super + ";
    if (accelerator.mods.has(Modifier::Alt)) text += "Alt + ";
    if (accelerator.mods.has(Modifier::Shift)) text += "Shift + ";
    if (accelerator.mods.has(Modifier::Ctrl)) text += "Ctrl + ";
    text += vornex::key_name(accelerator.key);
    return text;
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool is_known_message(const std::string& message) {
    return message.starts_with("Found empty token while parsing accelerator: ") ||
           message.starts_with("Invalid accelerator format: \"") ||
           (message.starts_with("Couldn't identify \"") && message.ends_with("\" as a valid key for an accelerator"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = vornex::parse_accelerator(text);

    // Matching ignores ASCII case, so the verdict and the result may not depend on it.
    const auto lowered = vornex::parse_accelerator(lower_ascii(text));
    require(parsed.has_value() == lowered.has_value());

    if (!parsed) {
        require(is_known_message(parsed.error()));
        return 0;
    }
    require(*parsed == *lowered);
    require(!vornex::windows_display_text(*parsed).empty());
    require(!vornex::gtk_accelerator_text(*parsed).empty());

    const auto reparsed = vornex::parse_accelerator(canonical_text(*parsed));
    require(reparsed.has_value() && *reparsed == *parsed);
    return 0;
}
