#pragma once

#include <string_view>

// The texts that every path rule set shares, whatever its separator: the page sees the same
// errors and the same resource-path names on every system.
namespace vornex::path_texts {

inline constexpr std::string_view no_parent = "path does not have a parent";
inline constexpr std::string_view no_extension = "path does not have an extension";
inline constexpr std::string_view no_basename = "path does not have a basename";

// What a rebuilt resource path puts in place of the root and of each `..`.
inline constexpr std::string_view root_name = "_root_";
inline constexpr std::string_view parent_name = "_up_";

}  // namespace vornex::path_texts
