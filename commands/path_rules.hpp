#pragma once
// The rule set behind the `path` commands. Each path style has one; the platform's
// `path_style()` picks it, so the commands themselves never know which operating system they
// describe.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "support/args.hpp"

namespace vornex {

// The folder selector of `resolve_directory`; its number is its wire value.
enum class BaseFolder : std::uint8_t {
    Music = 1,
    Cache,
    Config,
    Data,
    LocalData,
    Documents,
    Downloads,
    Pictures,
    Public,
    Videos,
    Resources,
    Temp,
    AppConfig,
    AppData,
    AppLocalData,
    AppCache,
    AppLog,
    Desktop,
    Executable,
    Fonts,
    Home,
    Runtime,
    Templates,
};
inline constexpr std::uint8_t last_base_folder = static_cast<std::uint8_t>(BaseFolder::Templates);

// Accepts the integers 1 to 23; anything else gets the reader's description naming them all.
template <>
struct ArgReader<BaseFolder> {
    static std::expected<BaseFolder, std::string> read(const Json& value);
};

// Where a base folder lives: a system folder, then the application identifier as one more name
// when `under_app_identifier`, then `subfolder` when it is not empty.
struct FolderLocation {
    SystemFolder system_folder;
    bool under_app_identifier = false;
    std::string_view subfolder;
};

class PathRules {
public:
    explicit PathRules(PathStyle style) : style_(style) {}
    virtual ~PathRules() = default;

    // The values the page reads as `sep` and `delimiter`.
    virtual std::string_view separator() const = 0;
    virtual std::string_view delimiter() const = 0;

    // Where `folder` lives on this style's system; nothing when the system has no such folder.
    std::optional<FolderLocation> location(BaseFolder folder) const;
    // Appends `path` to `base` with the system's join rule.
    virtual std::string push(std::string_view base, std::string_view path) const = 0;
    // A relative path that cannot leave the folder it is appended to.
    virtual std::string rebuild_resource_path(std::string_view path) const = 0;
    // The last step of every folder, join, normalise, resolve and parent result.
    virtual std::string simplify(std::string_view path) const = 0;

    virtual std::string join(const std::vector<std::string>& paths) const = 0;
    virtual std::string normalize(std::string_view path) const = 0;
    virtual std::string resolve(std::string_view current_folder, const std::vector<std::string>& paths) const = 0;
    virtual std::expected<std::string, std::string> dirname(std::string_view path) const = 0;
    virtual std::expected<std::string, std::string> extname(std::string_view path) const = 0;
    virtual std::expected<std::string, std::string> basename(std::string_view path,
                                                             std::optional<std::string_view> ext) const = 0;
    virtual bool is_absolute(std::string_view path) const = 0;

private:
    PathStyle style_;
};

// The rule set of a path style; nullptr when this build carries none for it.
const PathRules* path_rules_for(PathStyle style);

}  // namespace vornex
