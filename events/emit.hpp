#pragma once
// Delivering an emission to the listening pages, and the shell's own event names.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "events/listen_target.hpp"
#include "support/json.hpp"

namespace vornex {

class ListenerRegistry;
class Platform;

// Delivers `event` with `payload` to every listener of it in each of `webviews` that passes
// `filter` (all when none). The payload is written once.
void emit_event(ListenerRegistry& listeners, const std::vector<std::string>& webviews, Platform& platform,
                std::string_view event, const Json& payload, const EventFilter* filter = nullptr);

// The script that records one listener in the page's listener table.
std::string listen_script(std::string_view event, const ListenTarget& target, std::uint32_t handler,
                          std::uint32_t listener_id);
// The script that hands one emission to the page's delivery function.
std::string delivery_script(std::string_view event, std::string_view payload_json,
                            const std::vector<std::uint32_t>& ids);

// The shell's own events: the event-name prefix and one of these suffixes.
namespace builtin_event {
inline constexpr std::string_view resize = "resize";
inline constexpr std::string_view move = "move";
inline constexpr std::string_view close_requested = "close-requested";
inline constexpr std::string_view destroyed = "destroyed";
inline constexpr std::string_view focus = "focus";
inline constexpr std::string_view blur = "blur";
inline constexpr std::string_view scale_change = "scale-change";
inline constexpr std::string_view theme_changed = "theme-changed";
inline constexpr std::string_view drag_enter = "drag-enter";
inline constexpr std::string_view drag_over = "drag-over";
inline constexpr std::string_view drag_drop = "drag-drop";
inline constexpr std::string_view drag_leave = "drag-leave";
inline constexpr std::string_view window_created = "window-created";
inline constexpr std::string_view webview_created = "webview-created";

std::string name(std::string_view suffix);
}  // namespace builtin_event

}  // namespace vornex
