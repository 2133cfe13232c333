// Turning `\\?\C:\...` back into `C:\...` where no Windows API could read the two differently.
#include <algorithm>
#include <array>

#include "support/utf8.hpp"
#include "support/winpath/winpath.hpp"

namespace vornex::winpath {
namespace {

// Names up to 255 UTF-16 units; the plain form up to MAX_PATH (260). Counting the plain form is
// what leaves room for the name limit to matter: `C:\` and a 256-unit name is still 259 units.
constexpr std::size_t name_limit = 256;
constexpr std::size_t path_limit = 261;

constexpr std::array<std::string_view, 22> reserved_device_names = {
    "AUX",  "NUL",  "PRN",  "CON",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
        return upper(x) == upper(y);
    });
}

// Characters Windows rejects in a name, or rewrites when the path is not verbatim.
bool is_plain_name(std::string_view name) {
    if (name.empty() || !utf8::is_valid_utf8(name)) return false;
    constexpr std::string_view forbidden = "\"*/:<>?\\|";
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || forbidden.find(c) != std::string_view::npos) {
            return false;
        }
    }
    // Windows strips a trailing space or dot, so the plain form would name another file.
    return name.back() != ' ' && name.back() != '.';
}

// Windows maps a reserved device name to the device even with an extension or trailing dots or
// spaces, which the verbatim form does not.
bool is_reserved_device_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    std::string_view stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
    while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.remove_suffix(1);
    if (utf8::code_point_count(stem) > 4) return false;
    return std::ranges::any_of(reserved_device_names, [stem](std::string_view reserved) {
        return equals_ignoring_ascii_case(stem, reserved);
    });
}

}  // namespace

std::string simplify_verbatim(std::string_view path) {
    const ParsedPath parsed = parse(path);
    if (parsed.prefix != PrefixKind::VerbatimDisk) return std::string(path);
    const auto& components = parsed.components;
    // Without a written root `\\?\C:` names the volume; `C:` would name a folder on it.
    if (components.size() < 2 || components[1].kind != ComponentKind::RootDir) {
        return std::string(path);
    }
    for (std::size_t i = 2; i < components.size(); ++i) {
        // `.` and `..` are names here; a plain path would resolve them, and both end in a dot.
        const std::string_view name = components[i].text;
        if (!is_plain_name(name)) return std::string(path);
        if (utf8::utf16_length(name) >= name_limit) return std::string(path);
        if (is_reserved_device_name(name)) return std::string(path);
    }
    const std::string_view plain = path.substr(4);
    if (utf8::utf16_length(plain) >= path_limit) return std::string(path);
    return std::string(plain);
}

}  // namespace vornex::winpath
