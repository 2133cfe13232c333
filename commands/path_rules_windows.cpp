/*
 * Puts the path library's Windows functions behind the `PathRules` interface, so that callers
 * holding a `const PathRules&` reach them by virtual call. Apart from the separator and the list
 * delimiter, which are constants here, the overrides pass their arguments on to `winpath` and
 * return its result or its error text unchanged. The class adds no state of its own, and one
 * shared instance is handed out.
 */
#include "commands/path_rules_windows.hpp"

#include "support/winpath/winpath.hpp"

namespace vornex {
namespace {

class WindowsPathRules final : public PathRules {
public:
    WindowsPathRules() : PathRules(PathStyle::Windows) {}

    std::string_view separator() const override { return "\\"; }
    std::string_view delimiter() const override { return ";"; }

    std::string push(std::string_view base, std::string_view path) const override { return winpath::push(base, path); }
    std::string rebuild_resource_path(std::string_view path) const override {
        return winpath::rebuild_resource_path(path);
    }
    std::string simplify(std::string_view path) const override { return winpath::simplify_verbatim(path); }

    std::string join(const std::vector<std::string>& paths) const override { return winpath::join(paths); }
    std::string normalize(std::string_view path) const override { return winpath::normalize(path); }
    // The current folder is an argument; this class does not read it from the process.
    std::string resolve(std::string_view current_folder, const std::vector<std::string>& paths) const override {
        return winpath::resolve(current_folder, paths);
    }
    std::expected<std::string, std::string> dirname(std::string_view path) const override {
        return winpath::dirname(path);
    }
    std::expected<std::string, std::string> extname(std::string_view path) const override {
        return winpath::extname(path);
    }
    std::expected<std::string, std::string> basename(std::string_view path,
                                                     std::optional<std::string_view> ext) const override {
        return winpath::basename(path, ext);
    }
    bool is_absolute(std::string_view path) const override { return winpath::is_absolute(path); }
};

}  // namespace

// The instance is built on the first call, once even if several threads arrive together, and lasts
// until static destruction, so callers may keep the reference.
const PathRules& windows_path_rules() {
    static const WindowsPathRules rules;
    return rules;
}

}  // namespace vornex
