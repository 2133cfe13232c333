// Splitting a Windows path into prefix, root and components.
#include <optional>

#include "support/winpath/winpath.hpp"

namespace vornex::winpath {
namespace {

// Serves both as the test in `find_prefix` and as the offset in `verbatim_prefix`, so the two must
// keep using the same constant.
constexpr std::string_view verbatim_marker = R"(\\?\)";

// In a verbatim path `/` is an ordinary name byte: `\\?\C:\a/b` yields the single name `a/b`.
bool is_separator(char c, bool verbatim) {
    return c == '\\' || (!verbatim && c == '/');
}

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Bytes from `at` up to the next separator or the end.
std::size_t name_length(std::string_view path, std::size_t at, bool verbatim) {
    std::size_t end = at;
    while (end < path.size() && !is_separator(path[end], verbatim)) ++end;
    return end - at;
}

// `server`, then, when a separator follows, that separator and the share (possibly empty). The
// separator belongs to the prefix so that `\\server\` keeps its meaning when written back.
std::size_t server_share_length(std::string_view path, std::size_t at, bool verbatim) {
    // For `\\server\share\x` with `at` 2, the server ends at 8, the separator moves `end` to 9 and
    // the share to 14, so 12 is returned. Only one separator is skipped: in `\\server\\share` the
    // share is empty and `share` becomes a component after the root.
    std::size_t end = at + name_length(path, at, verbatim);
    if (end < path.size()) {
        ++end;
        end += name_length(path, end, verbatim);
    }
    return end - at;
}

std::string with_backslashes(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '/') c = '\\';
    }
    return out;
}

// `text` is the canonical spelling for output, while `length` tells `parse` where to go on in the
// input.
struct FoundPrefix {
    PrefixKind kind;
    std::string text;
    std::size_t length;  // bytes of the input it covers
};

// Expects `path` to start with the marker, which `find_prefix` has checked; a shorter path could
// make `substr` throw.
std::optional<FoundPrefix> verbatim_prefix(std::string_view path) {
    constexpr std::size_t start = verbatim_marker.size();
    const std::string_view rest = path.substr(start);
    if (rest.starts_with(R"(UNC\)")) {
        const std::size_t length = start + 4 + server_share_length(path, start + 4, true);
        return FoundPrefix{PrefixKind::VerbatimUNC, std::string(path.substr(0, length)), length};
    }
    // The drive must end the path or be followed by `\`. `\\?\C:x` is therefore a Verbatim prefix
    // with the name `C:x`.
    if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == ':' && (rest.size() == 2 || rest[2] == '\\')) {
        return FoundPrefix{PrefixKind::VerbatimDisk, std::string(path.substr(0, start + 2)), start + 2};
    }
    const std::size_t length = start + name_length(path, start, true);
    return FoundPrefix{PrefixKind::Verbatim, std::string(path.substr(0, length)), length};
}

std::optional<FoundPrefix> find_prefix(std::string_view path) {
    // Only the exact spelling `\\?\` skips Windows' normalisation.
    if (path.starts_with(verbatim_marker)) return verbatim_prefix(path);
    // Has to come after the verbatim test, since `\\?\` also begins with two separators and would
    // otherwise be taken for a device path.
    if (path.size() >= 2 && is_separator(path[0], false) && is_separator(path[1], false)) {
        // Every other spelling of `\\.\` or `\\?\` is a device path that Windows normalises, so
        // it is written back as `\\.\`: with `?` and backslashes it would turn verbatim.
        if (path.size() >= 3 && (path[2] == '.' || path[2] == '?') &&
            (path.size() == 3 || is_separator(path[3], false))) {
            if (path.size() == 3) return FoundPrefix{PrefixKind::Device, R"(\\.)", 3};
            // `//?/C:/x` has the name `C:`, so the prefix covers 6 bytes and is written as
            // `\\.\C:`.
            const std::size_t name = name_length(path, 4, false);
            return FoundPrefix{PrefixKind::Device, R"(\\.\)" + std::string(path.substr(4, name)), 4 + name};
        }
        const std::size_t length = 2 + server_share_length(path, 2, false);
        return FoundPrefix{PrefixKind::UNC, with_backslashes(path.substr(0, length)), length};
    }
    // Takes only the two bytes of the drive: `C:x` leaves `x` as a name and has no root.
    if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') {
        return FoundPrefix{PrefixKind::Disk, std::string(path.substr(0, 2)), 2};
    }
    return std::nullopt;
}

}  // namespace

bool ParsedPath::is_verbatim() const {
    // An empty optional compares unequal to each kind, so a path without prefix is not verbatim.
    return prefix == PrefixKind::Verbatim || prefix == PrefixKind::VerbatimUNC || prefix == PrefixKind::VerbatimDisk;
}

ParsedPath parse(std::string_view path) {
    ParsedPath parsed;
    std::size_t at = 0;
    if (auto found = find_prefix(path)) {
        parsed.prefix = found->kind;
        parsed.has_root = found->kind != PrefixKind::Disk;
        parsed.components.push_back({ComponentKind::Prefix, std::move(found->text)});
        at = found->length;
    }
    const bool verbatim = parsed.is_verbatim();
    // `at` stays on the separator; the loop below skips it with the rest of its run.
    if (at < path.size() && is_separator(path[at], verbatim)) {
        parsed.has_root = true;
        parsed.components.push_back({ComponentKind::RootDir, "\\"});
    }
    // Fixed before the loop, so `./a/./b` keeps its first `.` while `C:./a` keeps none.
    const bool relative = !parsed.prefix && !parsed.has_root;
    while (at < path.size()) {
        while (at < path.size() && is_separator(path[at], verbatim)) ++at;
        if (at == path.size()) break;
        const std::string_view name = path.substr(at, name_length(path, at, verbatim));
        at += name.size();
        if (verbatim) {
            parsed.components.push_back({ComponentKind::Normal, std::string(name)});
        } else if (name == ".") {
            if (relative && parsed.components.empty()) {
                parsed.components.push_back({ComponentKind::CurDir, "."});
            }
        } else if (name == "..") {
            // Nothing is resolved here: `a/../b` gives three components.
            parsed.components.push_back({ComponentKind::ParentDir, ".."});
        } else {
            parsed.components.push_back({ComponentKind::Normal, std::string(name)});
        }
    }
    return parsed;
}

std::string to_path(std::span<const Component> components) {
    std::string path;
    bool after_name = false;
    for (const Component& component : components) {
        if (after_name) path += '\\';
        path += component.text;
        // A prefix or root is followed directly by the next text, so `C:` and `x` give `C:x`, not
        // `C:\x`. In the output of `parse` only a drive can have a name right after it; other
        // prefixes end at a separator or the end.
        after_name = component.kind != ComponentKind::Prefix && component.kind != ComponentKind::RootDir;
    }
    return path;
}

}  // namespace vornex::winpath
