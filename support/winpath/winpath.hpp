#pragma once
// Windows path rules, written from Microsoft's documentation of Windows path formats: drive
// paths, UNC paths, DOS device paths (`\\.\`) and verbatim paths (`\\?\`). Pure string work with
// no OS call, so the rules behave the same on every host. Strings are UTF-8; a component that is
// not valid UTF-8 is "not valid text". Input may use `/` or `\`; results use `\`.
//
// The rule set lives in its own namespace so that a POSIX rule set can sit beside it.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vornex::winpath {

enum class PrefixKind {
    Disk,          // C:
    UNC,           // \\server\share
    Device,        // \\.\name
    Verbatim,      // \\?\name
    VerbatimUNC,   // \\?\UNC\server\share
    VerbatimDisk,  // \\?\C:
};

enum class ComponentKind { Prefix, RootDir, CurDir, ParentDir, Normal };

struct Component {
    ComponentKind kind = ComponentKind::Normal;
    // Prefix: its canonical text (separators as `\`, see `parse`). RootDir: "\". CurDir: ".".
    // ParentDir: "..". Normal: the name as written, which may hold any bytes.
    std::string text;

    bool operator==(const Component&) const = default;
};

struct ParsedPath {
    std::optional<PrefixKind> prefix;
    // A separator after the prefix or at the start, or implied by any prefix but a drive. Only a
    // separator that is written appears as a RootDir component.
    bool has_root = false;
    std::vector<Component> components;  // in order: Prefix?, RootDir?, names

    bool is_verbatim() const;
};

// Splits a path into prefix, root and components. Runs of separators count as one. A `.` is kept
// only as the first component of a path with neither prefix nor root. In a verbatim path only `\`
// separates and `.`/`..` are plain names.
ParsedPath parse(std::string_view path);

// Writes components back as a path: `\` between names, none between a drive and a first name.
std::string to_path(std::span<const Component> components);

// Appends `path` to `base` the way Windows joins paths: a relative path goes after a separator;
// a rooted path without prefix keeps only the base's prefix; a path with a prefix replaces the
// base.
std::string push(std::string_view base, std::string_view path);

// Drops `\\?\` from `\\?\C:\...` when the result means the same file to every Windows API.
std::string simplify_verbatim(std::string_view path);

// The path commands. Each answers text; bytes that are not UTF-8 become U+FFFD.
std::string join(const std::vector<std::string>& paths);
std::string normalize(std::string_view path);
std::string resolve(std::string_view cwd, const std::vector<std::string>& paths);
std::expected<std::string, std::string> dirname(std::string_view path);
std::expected<std::string, std::string> extname(std::string_view path);
std::expected<std::string, std::string> basename(std::string_view path, std::optional<std::string_view> ext = {});
bool is_absolute(std::string_view path);

// A relative path that can only name something below a resource folder: the prefix and `.` are
// dropped, the root becomes `_root_` and each `..` becomes `_up_`.
std::string rebuild_resource_path(std::string_view path);

}  // namespace vornex::winpath
