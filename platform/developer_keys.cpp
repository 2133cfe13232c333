#include "platform/developer_keys.hpp"

#include <array>

#include "vornex/names.hpp"

namespace vornex {
namespace {

struct Binding {
    KeyChord chord;
    DeveloperKeyAction action;
};

// Reload with and without the shift that browsers take for "bypass the cache": the dev flavour
// always bypasses it. Alt chords stay the page's and the window manager's.
constexpr std::array bindings{
    Binding{{"F5", false, false, false}, DeveloperKeyAction::Reload},
    Binding{{"F5", true, false, false}, DeveloperKeyAction::Reload},
    Binding{{"F5", false, true, false}, DeveloperKeyAction::Reload},
    Binding{{"r", true, false, false}, DeveloperKeyAction::Reload},
    Binding{{"r", true, true, false}, DeveloperKeyAction::Reload},
    Binding{{"F12", false, false, false}, DeveloperKeyAction::Inspect},
    Binding{{"i", true, true, false}, DeveloperKeyAction::Inspect},
};

}  // namespace

DeveloperKeyAction developer_key_action(const KeyChord& chord) {
    for (const auto& [bound, action] : bindings)
        if (bound.key == chord.key && bound.control == chord.control && bound.shift == chord.shift &&
            bound.alt == chord.alt)
            return action;
    return DeveloperKeyAction::None;
}

std::string page_console_handler() {
    return std::string(names::shell_word) + "-console";
}

}  // namespace vornex
