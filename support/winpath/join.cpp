// Joining paths and resolving `.` and `..` without asking the file system.
#include "support/utf8.hpp"
#include "support/winpath/winpath.hpp"

namespace vornex::winpath {
namespace {

bool ends_with_any_separator(std::string_view path) {
    return path.ends_with('/') || path.ends_with('\\');
}

bool is_verbatim_text(std::string_view path) {
    return path.starts_with(R"(\\?\)");
}

// `C:` followed by `x` is `C:x`, relative to the drive's current folder; a separator would root
// it.
bool is_bare_drive(std::string_view path) {
    return path.size() == 2 && parse(path).prefix == PrefixKind::Disk;
}

// The relative step of the join rule, for one name.
void append_name(std::string& path, std::string_view name) {
    const bool has_separator = path.ends_with('\\') || (path.ends_with('/') && !is_verbatim_text(path));
    if (!path.empty() && !has_separator && !is_bare_drive(path)) path += '\\';
    path += name;
}

// A verbatim base takes every name literally, so the added path is read with the ordinary rules
// first (`/` separates, `.` and `..` are resolved) and only its names are added.
std::string push_onto_verbatim(const ParsedPath& base, const ParsedPath& added) {
    std::vector<Component> result = base.components;
    const Component root{ComponentKind::RootDir, "\\"};
    // The prefix implies the root; writing it keeps a first name apart from the prefix.
    if (result.size() == 1) result.push_back(root);
    for (const Component& component : added.components) {
        switch (component.kind) {
            case ComponentKind::RootDir:
                result.resize(1);
                result.push_back(root);
                break;
            case ComponentKind::ParentDir:
                if (result.back().kind == ComponentKind::Normal) result.pop_back();
                break;
            case ComponentKind::Normal:
                result.push_back(component);
                break;
            case ComponentKind::Prefix:
            case ComponentKind::CurDir:
                break;
        }
    }
    return to_path(result);
}

enum class NameJoin { AsText, Push };

// Walks the components once; `..` takes back the last name added, never the prefix or the root.
std::string normalise_lexically(std::string_view path, NameJoin name_join) {
    const ParsedPath parsed = parse(path);
    std::string result;
    std::vector<std::size_t> length_before_name;
    auto component = parsed.components.begin();
    if (component != parsed.components.end() && component->kind == ComponentKind::Prefix) {
        result = component->text;
        ++component;
    }
    for (; component != parsed.components.end(); ++component) {
        switch (component->kind) {
            case ComponentKind::RootDir:
                result += '\\';
                break;
            case ComponentKind::ParentDir:
                if (!length_before_name.empty()) {
                    result.resize(length_before_name.back());
                    length_before_name.pop_back();
                }
                break;
            case ComponentKind::Normal:
                if (name_join == NameJoin::Push) {
                    // Only the relative step: read as a whole path, a stream name such as
                    // `a:s` would pass for a drive and replace everything before it.
                    length_before_name.push_back(result.size());
                    append_name(result, component->text);
                } else if (utf8::is_valid_utf8(component->text)) {
                    length_before_name.push_back(result.size());
                    if (!result.empty() && !ends_with_any_separator(result)) result += '\\';
                    result += component->text;
                }
                break;
            case ComponentKind::Prefix:
            case ComponentKind::CurDir:
                break;
        }
    }
    return result;
}

}  // namespace

std::string push(std::string_view base, std::string_view path) {
    const ParsedPath added = parse(path);
    if (added.prefix) return std::string(path);
    const ParsedPath from = parse(base);
    if (from.is_verbatim()) return push_onto_verbatim(from, added);
    if (added.has_root) {
        return (from.prefix ? from.components.front().text : std::string()) + std::string(path);
    }
    std::string joined(base);
    append_name(joined, path);
    return joined;
}

std::string join(const std::vector<std::string>& paths) {
    std::string joined;
    for (const std::string& path : paths) {
        joined += path;
        if (!path.empty() && !ends_with_any_separator(path)) joined += '\\';
    }
    std::string text = utf8::to_text_lossy(simplify_verbatim(normalise_lexically(joined, NameJoin::AsText)));
    return text.empty() ? "." : text;
}

std::string normalize(std::string_view path) {
    std::string text = utf8::to_text_lossy(simplify_verbatim(normalise_lexically(path, NameJoin::AsText)));
    if (text.empty()) {
        if (path == "..") return "..";
        if (path == ".") return ".";
        if (path.empty()) return "";
    }
    // Any other input that comes to nothing keeps its trailing separator, so `a/../` gives `\`.
    if (ends_with_any_separator(path) && !ends_with_any_separator(text)) text += '\\';
    return text;
}

std::string resolve(std::string_view cwd, const std::vector<std::string>& paths) {
    std::string whole(cwd);
    for (const std::string& path : paths) whole = push(whole, path);
    return utf8::to_text_lossy(simplify_verbatim(normalise_lexically(whole, NameJoin::Push)));
}

}  // namespace vornex::winpath
