#pragma once
// The installer-kind marker: a fixed prefix and a three-letter code in the executable's read-only
// data. The packaging step finds the prefix in the finished executable and overwrites the code;
// `bundle_type` reads it back at each call.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vornex/names.hpp"

namespace vornex {

inline constexpr std::size_t bundle_code_size = 3;
inline constexpr std::size_t bundle_marker_size = names::bundle_marker_prefix.size() + bundle_code_size;
static_assert(bundle_marker_size == 27, "the packaging step writes a 27-byte marker");

// The installer kind the whole marker names ("deb", "rpm", "appimage", "msi", "nsis"); nothing
// for any other code or a marker of another length.
std::optional<std::string_view> bundle_type_of(std::string_view marker);

// The marker as the executable carries it now, up to its terminating NUL.
std::string current_bundle_marker();

}  // namespace vornex
