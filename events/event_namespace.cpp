/*
 * Lets a page register for events, drop a registration and send events. `listen` records a
 * listener twice under one id, in the page by a script and in the registry, and `unlisten` removes
 * the registry's record by that id. Both emit commands share `emit`, which passes the event to
 * `emit_event` with a filter or none.
 */
#include "events/event_namespace.hpp"

#include "bridge/page_calls.hpp"
#include "events/emit.hpp"
#include "events/listen_target.hpp"
#include "events/listener_registry.hpp"
#include "support/arg_fields.hpp"
#include "support/format.hpp"
#include "support/limits.hpp"
#include "vornex/page_scripts.hpp"

namespace vornex {
namespace {

std::string too_many_listeners() {
    return fmt::format("too many event listeners: a page may have {} at once; unlisten some first",
                       limits::listeners_per_webview);
}

struct ListenArgs {
    // Read as an `EventName`, so its length and characters are checked before a handler sees it.
    EventName event;
    ListenTarget target;
    std::uint32_t handler = 0;  // the page's callback id
};
constexpr ArgFields listen_args{arg::required("event", &ListenArgs::event),
                                arg::required("target", &ListenArgs::target),
                                arg::required("handler", &ListenArgs::handler)};

struct UnlistenArgs {
    EventName event;
    // The id that `listen` answered.
    std::uint32_t event_id = 0;
};
constexpr ArgFields unlisten_args{arg::required("event", &UnlistenArgs::event),
                                  arg::required("eventId", &UnlistenArgs::event_id)};

// `emit` reaches every listener; `emit_to` names its target first.
struct EmitArgs {
    ListenTarget target;  // `Any` for `emit`
    EventName event;
    Json payload = nullptr;
};
// Both readers fill the same struct. This one leaves `target` at its default, which `emit` takes
// to mean no filter.
constexpr ArgFields emit_args{arg::required("event", &EmitArgs::event), arg::defaulted("payload", &EmitArgs::payload)};
constexpr ArgFields emit_to_args{arg::required("target", &EmitArgs::target), arg::required("event", &EmitArgs::event),
                                 arg::defaulted("payload", &EmitArgs::payload)};

Reply listen(const EventServices& services, Invocation& call) {
    auto in = listen_args.read(call.args());
    if (!in) return fail(std::move(in.error()));

    auto& registry = services.listeners;
    // Checked before an id is taken or a script sent, so a refused call leaves nothing behind. The
    // count spans the web view's listeners for all events, not just this one.
    if (registry.count(call.webview_label) >= limits::listeners_per_webview) return fail(too_many_listeners());
    std::uint32_t id = registry.next_listener_id();
    // The page learns of the listener before the registry does, so no emission can reach the page
    // before its record exists.
    auto handed = hand_script(services.platform, services.windows, page_of(call),
                              listen_script(in->event.text, in->target, in->handler, id));
    // Without a page record the registry gets no entry either; the id already taken is simply
    // skipped.
    if (!handed) return fail(runtime_error(handed.error()));
    // The target may be moved only here, since `listen_script` still reads it above.
    registry.add(call.webview_label, in->event.text, {id, std::move(in->target), call.document_token});
    return ok(id);
}

Reply unlisten(const EventServices& services, Invocation& call) {
    auto in = unlisten_args.read(call.args());
    if (!in) return fail(std::move(in.error()));
    // `remove` ignores an id it does not find under this web view and event, so a repeated
    // `unlisten` also succeeds.
    services.listeners.remove(call.webview_label, in->event.text, in->event_id);
    return ok(nullptr);
}

Reply emit(const EventServices& services, Invocation& call, bool targeted) {
    auto in = targeted ? emit_to_args.read(call.args()) : emit_args.read(call.args());
    if (!in) return fail(std::move(in.error()));

    std::optional<EventFilter> filter;
    // Moving the target out leaves `event` and `payload` intact for the call below. `filter` is
    // passed by pointer and has to live until that call returns.
    if (in->target.kind != ListenTarget::Kind::Any) filter = EventFilter::aimed_at(std::move(in->target));
    emit_event(services.listeners, services.windows.webview_labels(), services.platform, in->event.text, in->payload,
               filter ? &*filter : nullptr);
    // The reply is null whether or not a listener was reached.
    return ok(nullptr);
}

Reply emit_to_any(const EventServices& services, Invocation& call) {
    return emit(services, call, false);
}
Reply emit_to_target(const EventServices& services, Invocation& call) {
    return emit(services, call, true);
}

}  // namespace

CommandNamespace event_namespace(EventServices services) {
    // No `RunsOn` is given, unlike in the window commands, so these entries take the default of
    // `Command`.
    return CommandNamespace(
        {
            {"listen", with(services, listen)},
            {"unlisten", with(services, unlisten)},
            {"emit", with(services, emit_to_any)},
            {"emit_to", with(services, emit_to_target)},
        },
        page_scripts::event_listeners);
}

}  // namespace vornex
