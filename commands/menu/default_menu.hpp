#pragma once
// The menu of `create_default`: File, Edit, Window and Help.
#include <memory>

#include "manifest/app_manifest.hpp"
#include "platform/menu_model.hpp"

namespace vornex {

// The Window and Help submenus carry the fixed ids names::window_menu_id and names::help_menu_id;
// the About entry shows the package's name and version.
std::shared_ptr<MenuNode> build_default_menu(const PackageIdentity& package);

}  // namespace vornex
