/*
 * Writes the scripts that carry events into pages. `listen_script` records a listener under its
 * id, `delivery_script` later passes such ids to the page's delivery function, and `emit_event`
 * lets the registry choose the receivers and hands each document its script.
 */
#include "events/emit.hpp"

#include "bridge/json_text.hpp"
#include "bridge/page_calls.hpp"
#include "events/listener_registry.hpp"
#include "support/format.hpp"
#include "vornex/names.hpp"

namespace vornex {
namespace {

constexpr std::string_view listener_table = "__internal_unstable_listeners_object_id__";
constexpr std::string_view delivery_function = "__internal_unstable_listeners_function_id__";

}  // namespace

std::string builtin_event::name(std::string_view suffix) {
    return std::string(names::event_prefix) + std::string(suffix);
}

std::string listen_script(std::string_view event, const ListenTarget& target, std::uint32_t handler,
                          std::uint32_t listener_id) {
    // `Object.create(null)` gives tables without inherited keys, so an event called `constructor`
    // finds no false entry. `configurable` lets the record be deleted or defined again later.
    // Doubled braces are fmt's escape for one.
    return fmt::format(
        "(function () {{"
        " const table = window['{0}'] || (window['{0}'] = Object.create(null));"
        " const listeners = table[{1}] || (table[{1}] = Object.create(null));"
        " Object.defineProperty(listeners, {2}, {{ value: {{ target: {3}, handlerId: {4} }}, "
        "configurable: true }});"
        " }})()",
        listener_table, write_json_lossy(Json(event)), listener_id, write_json_lossy(target.to_json()), handler);
}

std::string delivery_script(std::string_view event, std::string_view payload_json,
                            const std::vector<std::uint32_t>& ids) {
    // Ids 3 and 5 end the call with `[3,5]`. `payload_json` goes in unchanged, so it must already
    // be fit for script text. A page without the function does nothing.
    return fmt::format("if (window['{0}']) window['{0}']({{ event: '{1}', payload: {2} }}, [{3}])", delivery_function,
                       single_quoted_body(event), payload_json, fmt::join(ids, ","));
}

void emit_event(ListenerRegistry& listeners, const std::vector<std::string>& webviews, Platform& platform,
                std::string_view event, const Json& payload, const EventFilter* filter) {
    // Done before `listeners.emit` takes its lock, so a large payload does not lengthen the hold.
    const auto payload_json = embed_json_text(write_json_lossy(payload));
    // The result of a hand-over is dropped, so one failing page does not stop the rest.
    listeners.emit(event, webviews, filter,
                   [&](const std::string& webview, std::string_view token, const std::vector<std::uint32_t>& ids) {
                       (void)hand_script(platform, webview,
                                         in_document(token, delivery_script(event, payload_json, ids)));
                   });
}

}  // namespace vornex
