#pragma once
// The menu namespace's own reply texts.
#include <string>
#include <string_view>

#include "support/format.hpp"

namespace vornex::menu_replies {

inline constexpr std::string_view unexpected_kind = "unexpected menu item kind";

// A refusal of the menu layer (a bad accelerator, an image of the wrong length, ...).
inline std::string menu_error(std::string_view message) {
    return fmt::format("menu error: {}", message);
}

}  // namespace vornex::menu_replies
