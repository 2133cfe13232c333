// Questions about one path: its parent, file name, extension, and whether it is absolute.
#include "support/path_texts.hpp"
#include "support/utf8.hpp"
#include "support/winpath/winpath.hpp"

namespace vornex::winpath {
namespace {

// Gives the last component only when it is an ordinary name, so a path ending in a root, a prefix
// or `..` has none. The text is returned as parsed and may be ill-formed UTF-8, which callers must
// repair or reject.
std::optional<std::string> file_name(std::string_view path) {
    ParsedPath parsed = parse(path);
    if (parsed.components.empty() || parsed.components.back().kind != ComponentKind::Normal) {
        return std::nullopt;
    }
    return std::move(parsed.components.back().text);
}

void append_resource_name(std::string& out, std::string_view name) {
    if (!out.empty()) out += '\\';
    out += name;
}

}  // namespace

std::expected<std::string, std::string> dirname(std::string_view path) {
    const ParsedPath parsed = parse(path);
    const std::span<const Component> components = parsed.components;
    if (components.empty() || components.back().kind == ComponentKind::Prefix ||
        components.back().kind == ComponentKind::RootDir) {
        return std::unexpected(std::string(path_texts::no_parent));
    }
    // The span points into `parsed`, which has to stay alive until the parent is built.
    const std::string parent = to_path(components.first(components.size() - 1));
    return utf8::to_text_lossy(simplify_verbatim(parent));
}

std::expected<std::string, std::string> extname(std::string_view path) {
    const std::optional<std::string> name = file_name(path);
    if (!name) return std::unexpected(std::string(path_texts::no_extension));
    const std::size_t dot = name->rfind('.');
    // A leading dot belongs to the name, so `.profile` has no extension, while `a.tar.gz` gives
    // `gz`. A name ending in its only later dot, such as `a.`, succeeds with an empty extension.
    if (dot == std::string::npos || dot == 0) {
        return std::unexpected(std::string(path_texts::no_extension));
    }
    std::string extension = name->substr(dot + 1);
    // Ill-formed bytes make this fail, whereas basename replaces them.
    if (!utf8::is_valid_utf8(extension)) {
        return std::unexpected(std::string(path_texts::no_extension));
    }
    return extension;
}

std::expected<std::string, std::string> basename(std::string_view path, std::optional<std::string_view> ext) {
    const std::optional<std::string> name = file_name(path);
    if (!name) return std::unexpected(std::string(path_texts::no_basename));
    std::string text = utf8::to_text_lossy(*name);
    // The suffix is compared as plain text, dot included: `a.txt` without `.txt` is `a`, but
    // without `txt` it is `a.`. A name equal to the suffix becomes empty.
    if (ext && text.ends_with(*ext)) text.resize(text.size() - ext->size());
    return text;
}

bool is_absolute(std::string_view path) {
    const ParsedPath parsed = parse(path);
    // Both parts are needed: `C:x` has a drive but no root, and `\x` has a root but no drive, so
    // neither is absolute.
    return parsed.prefix.has_value() && parsed.has_root;
}

// Turns root and `..` steps into ordinary names instead of resolving them, and drops the prefix.
// `C:\a\..\b` becomes the root name, `a`, the parent name and `b`, joined by backslashes.
std::string rebuild_resource_path(std::string_view path) {
    std::string out;
    for (const Component& component : parse(path).components) {
        switch (component.kind) {
            case ComponentKind::Prefix:
            case ComponentKind::CurDir:
                break;
            case ComponentKind::RootDir:
                append_resource_name(out, path_texts::root_name);
                break;
            case ComponentKind::ParentDir:
                append_resource_name(out, path_texts::parent_name);
                break;
            case ComponentKind::Normal: {
                // A verbatim name may hold `/`, `.` or `..`, which the reader of a resource path
                // would take as steps; they get the same treatment as in a plain path.
                std::string_view rest = component.text;
                while (true) {
                    const std::size_t slash = rest.find('/');
                    const std::string_view piece = rest.substr(0, slash);
                    if (piece == "..") {
                        append_resource_name(out, path_texts::parent_name);
                    } else if (!piece.empty() && piece != ".") {
                        append_resource_name(out, piece);
                    }
                    // This must come before the advance: `npos + 1` wraps to 0, which would leave
                    // `rest` unchanged and loop forever.
                    if (slash == std::string_view::npos) break;
                    rest.remove_prefix(slash + 1);
                }
                break;
            }
        }
    }
    return utf8::to_text_lossy(out);
}

}  // namespace vornex::winpath
