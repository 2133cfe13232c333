#include "commands/path_rules.hpp"

#include "commands/path_rules_posix.hpp"
#include "commands/path_rules_windows.hpp"
#include "support/format.hpp"

namespace vornex {
namespace {

// "one of 1, 2, ..., 23", every number written out.
std::string accepted_base_folders() {
    std::string text = "one of 1";
    for (unsigned number = 2; number <= last_base_folder; ++number) text += fmt::format(", {}", number);
    return text;
}

}  // namespace

std::expected<BaseFolder, std::string> ArgReader<BaseFolder>::read(const Json& value) {
    if (!value.is_number_integer()) return std::unexpected(invalid_type(value, accepted_base_folders()));
    const bool in_range = value.is_number_unsigned()
                              ? value.get<std::uint64_t>() >= 1 && value.get<std::uint64_t>() <= last_base_folder
                              : value.get<std::int64_t>() >= 1 && value.get<std::int64_t>() <= last_base_folder;
    if (!in_range) return std::unexpected(invalid_value(value, accepted_base_folders()));
    return static_cast<BaseFolder>(value.get<std::int64_t>());
}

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
