#pragma once
// Keys pressed while the web view has the focus. They go to the runtime's browser process, not
// to our window, so the window's menu accelerators reach the host only through the controller's
// AcceleratorKeyPressed; and the browser's own keys (reload, find, print, DevTools) are off, as on
// WebKitGTK, except zoom and DevTools where the window's spec turns those on.
#include <windows.h>
// The shell headers use the types that windows.h declares.
#include <optional>

#include "platform/platform.hpp"
#include "support/accelerator.hpp"

namespace vornex::win32 {

// The accelerator that a key with these modifiers is, if the menus can name it.
std::optional<Accelerator> accelerator_of(UINT virtual_key, Modifiers modifiers);
// The modifiers held now, on this thread's keyboard state.
Modifiers held_modifiers();

// The command id of the enabled item of `menu` (or of its submenus) that shows `accelerator`
// after its tab, as the menus write it.
std::optional<UINT> menu_command_for(HMENU menu, const Accelerator& accelerator);

// Whether one of the browser's own keys stays on for a window of `setup`: the zoom keys with
// zoom hotkeys, F12 and Ctrl+Shift+I with DevTools, the dev flavour's reload and inspect keys.
bool browser_key_kept(const Accelerator& accelerator, const WebviewSetup& setup);

}  // namespace vornex::win32
