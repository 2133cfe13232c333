#pragma once
// What the dev flavour's keys do. A backend that was asked for developer keys names each key press
// in these portable terms and carries out the answer; the release program never asks.
#include <string>
#include <string_view>

namespace vornex {

enum class DeveloperKeyAction { None, Reload, Inspect };

// One key press: `key` is "F1".."F24" for a function key, the lower-case letter for a letter key.
struct KeyChord {
    std::string_view key;
    bool control = false;
    bool shift = false;
    bool alt = false;
};

DeveloperKeyAction developer_key_action(const KeyChord& chord);

// The name of the page-world message handler through which the dev flavour's page script reports
// the page's console (bridge/js/page_console.js spells the same name).
std::string page_console_handler();

}  // namespace vornex
