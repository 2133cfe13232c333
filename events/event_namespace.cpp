#include "events/event_namespace.hpp"

#include "bridge/page_calls.hpp"
#include "events/emit.hpp"
#include "events/listen_target.hpp"
#include "events/listener_registry.hpp"
#include "shell/shell.hpp"
#include "vornex/page_scripts.hpp"

namespace vornex {
namespace {

Reply listen(Invocation& call) {
    auto args = call.args();
    auto event = args.required<EventName>("event");
    if (!event) return fail(event.error());
    auto target = args.required<ListenTarget>("target");
    if (!target) return fail(target.error());
    auto handler = args.required<std::uint32_t>("handler");
    if (!handler) return fail(handler.error());

    auto& registry = call.shell.listeners();
    std::uint32_t id = registry.next_listener_id();
    // The page learns of the listener before the registry does, so no emission can reach the page
    // before its record exists.
    auto handed =
        hand_script(call.shell.platform(), call.webview_label, listen_script(event->text, *target, *handler, id));
    if (!handed) return fail(runtime_error(handed.error()));
    registry.add(call.webview_label, event->text, {id, std::move(*target)});
    return ok(id);
}

Reply unlisten(Invocation& call) {
    auto args = call.args();
    auto event = args.required<EventName>("event");
    if (!event) return fail(event.error());
    auto id = args.required<std::uint32_t>("eventId");
    if (!id) return fail(id.error());
    call.shell.listeners().remove(event->text, *id);
    return ok(nullptr);
}

Reply emit(Invocation& call, bool targeted) {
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
    if (!target || target->kind == ListenTarget::Kind::Any) {
        emit_event(call.shell, event->text, value);
    } else {
        auto filter = EventFilter::aimed_at(std::move(*target));
        emit_event(call.shell, event->text, value, &filter);
    }
    return ok(nullptr);
}

}  // namespace

bool EventNamespace::handle(Invocation& call) {
    if (call.word == "listen") return call.respond(listen(call)), true;
    if (call.word == "unlisten") return call.respond(unlisten(call)), true;
    if (call.word == "emit") return call.respond(emit(call, false)), true;
    if (call.word == "emit_to") return call.respond(emit(call, true)), true;
    return false;
}

std::string_view EventNamespace::page_script() const {
    return page_scripts::event_listeners;
}

}  // namespace vornex
