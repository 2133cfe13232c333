#include "events/event_namespace.hpp"

#include "bridge/page_calls.hpp"
#include "events/emit.hpp"
#include "events/listen_target.hpp"
#include "events/listener_registry.hpp"
#include "support/format.hpp"
#include "support/limits.hpp"
#include "vornex/page_scripts.hpp"

namespace vornex {
namespace {

std::string too_many_listeners() {
    return fmt::format("too many event listeners: a page may have {} at once; unlisten some first",
                       limits::listeners_per_webview);
}

Reply listen(const EventServices& services, Invocation& call) {
    auto args = call.args();
    auto event = args.required<EventName>("event");
    if (!event) return fail(event.error());
    auto target = args.required<ListenTarget>("target");
    if (!target) return fail(target.error());
    auto handler = args.required<std::uint32_t>("handler");
    if (!handler) return fail(handler.error());

    auto& registry = services.listeners;
    if (registry.count(call.webview_label) >= limits::listeners_per_webview) return fail(too_many_listeners());
    std::uint32_t id = registry.next_listener_id();
    // The page learns of the listener before the registry does, so no emission can reach the page
    // before its record exists.
    auto handed = hand_script(services.platform, services.windows, page_of(call),
                              listen_script(event->text, *target, *handler, id));
    if (!handed) return fail(runtime_error(handed.error()));
    registry.add(call.webview_label, event->text, {id, std::move(*target), call.document_token});
    return ok(id);
}

Reply unlisten(const EventServices& services, Invocation& call) {
    auto args = call.args();
    auto event = args.required<EventName>("event");
    if (!event) return fail(event.error());
    auto id = args.required<std::uint32_t>("eventId");
    if (!id) return fail(id.error());
    services.listeners.remove(call.webview_label, event->text, *id);
    return ok(nullptr);
}

Reply emit(const EventServices& services, Invocation& call, bool targeted) {
    auto args = call.args();
    std::optional<ListenTarget> target;
    if (targeted) {
        auto read = args.required<ListenTarget>("target");
        if (!read) return fail(read.error());
        target = std::move(*read);
    }
    auto event = args.required<EventName>("event");
    if (!event) return fail(event.error());
    auto payload = args.optional<Json>("payload");
    if (!payload) return fail(payload.error());

    const Json value = payload->value_or(nullptr);
    std::optional<EventFilter> filter;
    if (target && target->kind != ListenTarget::Kind::Any) filter = EventFilter::aimed_at(std::move(*target));
    emit_event(services.listeners, services.windows.webview_labels(), services.platform, event->text, value,
               filter ? &*filter : nullptr);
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
