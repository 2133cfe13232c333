/*
 * Maps the page's folder numbers to places on disk and picks the rule set for a path style. A
 * number is checked by the ArgReader, becomes a BaseFolder and then indexes a constant table,
 * where the style chosen at construction selects the Windows or the POSIX column. The table, the
 * enum and the accepted range must stay in step, which a compile-time check enforces for the row
 * order. The outcome is a description of the folder; looking up the real path and joining the
 * parts is left to the caller.
 */
#include "commands/path_rules.hpp"

#include <array>

#include "commands/path_rules_posix.hpp"
#include "commands/path_rules_windows.hpp"
#include "support/format.hpp"

namespace vornex {
namespace {

// "one of 1, 2, ..., 23", every number written out.
std::string accepted_base_folders() {
    // The first number is in the starting text, so the loop begins at 2 and each later one brings
    // its own comma. The upper bound follows the enum's last entry.
    std::string text = "one of 1";
    for (unsigned number = 2; number <= last_base_folder; ++number) text += fmt::format(", {}", number);
    return text;
}

// A system folder itself, or `subfolder` below it.
constexpr FolderLocation folder_of(SystemFolder folder, std::string_view subfolder = {}) {
    return {folder, false, subfolder};
}
// The application identifier below `folder`, then `subfolder` when given.
constexpr FolderLocation app_folder_under(SystemFolder folder, std::string_view subfolder = {}) {
    return {folder, true, subfolder};
}

// Where each base folder lives on each system. On POSIX the backend answers LocalAppData with the
// XDG data home and RoamingAppData with the XDG config home (docs/linux.md), so the rows read as
// the XDG layout there.
struct BaseFolderRow {
    // Repeats the row's own position, so that the order can be verified at compile time.
    BaseFolder folder;
    // Nothing in a column means that the system has no such folder, which resolve_directory
    // reports as an unknown path.
    std::optional<FolderLocation> windows;
    std::optional<FolderLocation> posix;
};

using enum SystemFolder;
// clang-format off
constexpr std::array<BaseFolderRow, last_base_folder> base_folders = {{
    // base folder               Windows                                 POSIX
    {BaseFolder::Music,          folder_of(Music),                       folder_of(Music)},
    {BaseFolder::Cache,          folder_of(LocalAppData),                folder_of(UserCache)},
    {BaseFolder::Config,         folder_of(RoamingAppData),              folder_of(RoamingAppData)},
    {BaseFolder::Data,           folder_of(RoamingAppData),              folder_of(LocalAppData)},
    {BaseFolder::LocalData,      folder_of(LocalAppData),                folder_of(LocalAppData)},
    {BaseFolder::Documents,      folder_of(Documents),                   folder_of(Documents)},
    {BaseFolder::Downloads,      folder_of(Downloads),                   folder_of(Downloads)},
    {BaseFolder::Pictures,       folder_of(Pictures),                    folder_of(Pictures)},
    {BaseFolder::Public,         folder_of(Public),                      folder_of(Public)},
    {BaseFolder::Videos,         folder_of(Videos),                      folder_of(Videos)},
    {BaseFolder::Resources,      folder_of(Executable),                  folder_of(Executable)},
    {BaseFolder::Temp,           folder_of(Temp),                        folder_of(Temp)},
    {BaseFolder::AppConfig,      app_folder_under(RoamingAppData),       app_folder_under(RoamingAppData)},
    {BaseFolder::AppData,        app_folder_under(RoamingAppData),       app_folder_under(LocalAppData)},
    {BaseFolder::AppLocalData,   app_folder_under(LocalAppData),         app_folder_under(LocalAppData)},
    {BaseFolder::AppCache,       app_folder_under(LocalAppData),         app_folder_under(UserCache)},
    {BaseFolder::AppLog,         app_folder_under(LocalAppData, "logs"), app_folder_under(LocalAppData, "logs")},
    {BaseFolder::Desktop,        folder_of(Desktop),                     folder_of(Desktop)},
    {BaseFolder::Executable,     std::nullopt,                           folder_of(Profile, ".local/bin")},
    {BaseFolder::Fonts,          std::nullopt,                           folder_of(LocalAppData, "fonts")},
    {BaseFolder::Home,           folder_of(Profile),                     folder_of(Profile)},
    {BaseFolder::Runtime,        std::nullopt,                           folder_of(UserRuntime)},
    {BaseFolder::Templates,      folder_of(Templates),                   folder_of(Templates)},
}};
// clang-format on

// The rows are looked up by wire number: row n - 1 must be base folder n.
constexpr bool rows_in_wire_order() {
    // A row left out at the end is caught as well: the array's size comes from the enum, so the
    // missing element is zero-filled and its folder 0 does not match.
    for (std::size_t row = 0; row < base_folders.size(); ++row) {
        if (static_cast<std::size_t>(base_folders[row].folder) != row + 1) return false;
    }
    return true;
}
static_assert(rows_in_wire_order());

}  // namespace

std::optional<FolderLocation> PathRules::location(BaseFolder folder) const {
    const std::size_t number = static_cast<std::size_t>(folder);
    // An enum with a fixed underlying type can hold numbers without a name. Zero must be stopped
    // here, since number - 1 would wrap around to a huge index. AppLog, number 17, reads row 16.
    if (number < 1 || number > base_folders.size()) return std::nullopt;
    const BaseFolderRow& row = base_folders[number - 1];
    switch (style_) {
        case PathStyle::Windows:
            return row.windows;
        case PathStyle::Posix:
            return row.posix;
    }
    return std::nullopt;
}

std::expected<BaseFolder, std::string> ArgReader<BaseFolder>::read(const Json& value) {
    // A number written with a fraction, such as 1.0, is refused as the wrong type; 0, 24 or -1 has
    // the right type and is refused below as a wrong value.
    if (!value.is_number_integer()) return std::unexpected(invalid_type(value, accepted_base_folders()));
    // The value is compared in the signedness it was parsed with, so neither a negative number nor
    // one above the signed 64-bit range is converted before the test.
    const bool in_range = value.is_number_unsigned()
                              ? value.get<std::uint64_t>() >= 1 && value.get<std::uint64_t>() <= last_base_folder
                              : value.get<std::int64_t>() >= 1 && value.get<std::int64_t>() <= last_base_folder;
    if (!in_range) return std::unexpected(invalid_value(value, accepted_base_folders()));
    // The range check has to come first: the enum is one byte wide, and an unchecked 257 would be
    // narrowed to 1.
    return static_cast<BaseFolder>(value.get<std::int64_t>());
}

// The rule sets are handed out by address and stay owned by their own functions; callers must not
// delete them.
const PathRules* path_rules_for(PathStyle style) {
    switch (style) {
        case PathStyle::Windows:
            return &windows_path_rules();
        case PathStyle::Posix:
            return &posix_path_rules();
    }
    return nullptr;
}

}  // namespace vornex
