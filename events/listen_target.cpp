/*
 * Reads event targets and names from page JSON and decides which listeners an emission reaches.
 * The two `read` functions give a checked value or an error text for the page. A `ListenTarget`
 * serves on both sides: stored with a listener it says what that listener wants to hear, and
 * inside an `EventFilter` it says where an emission is aimed; `passes` compares the two.
 */
#include "events/listen_target.hpp"

#include <array>

#include "support/event_name.hpp"
#include "support/format.hpp"
#include "support/limits.hpp"

namespace vornex {
namespace {

using Kind = ListenTarget::Kind;

// Used in both directions: `to_json` finds the name by kind, `read` the kind by name. A kind
// without a row would be written with no `kind` field. The list in `unknown_variant` is separate
// text and has to be kept in step.
constexpr std::array<std::pair<Kind, std::string_view>, 6> kind_names{{
    {Kind::Any, "Any"},
    {Kind::AnyLabel, "AnyLabel"},
    {Kind::App, "App"},
    {Kind::Window, "Window"},
    {Kind::Webview, "Webview"},
    {Kind::WebviewWindow, "WebviewWindow"},
}};

constexpr std::string_view bad_event_name =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

}  // namespace

std::string event_name_too_long(std::size_t size) {
    return fmt::format("the event name has {} bytes, more than the limit of {}", size, limits::event_name_bytes);
}

namespace {

// Written as an exclusion, so a newly added kind counts as labelled, for reading and writing
// alike, unless it is named here.
bool has_label(Kind kind) {
    return kind != Kind::Any && kind != Kind::App;
}

std::string missing_field(std::string_view name) {
    return fmt::format("missing field `{}`", name);
}

std::string unknown_variant(std::string_view name) {
    return fmt::format(
        "unknown variant `{}`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, "
        "`WebviewWindow`",
        name);
}

}  // namespace

Json ListenTarget::to_json() const {
    Json out = Json::object();
    for (const auto& [k, name] : kind_names)
        if (k == kind) out["kind"] = name;
    // A window target for `main` gives `{"kind":"Window","label":"main"}`, while `App` gives just
    // `{"kind":"App"}`.
    if (has_label(kind)) out["label"] = label;
    return out;
}

std::expected<ListenTarget, std::string> ArgReader<ListenTarget>::read(const Json& value) {
    if (!value.is_object()) return std::unexpected(invalid_type(value, "an event target object"));
    auto kind = value.find("kind");
    if (kind == value.end()) return std::unexpected(missing_field("kind"));
    if (!kind->is_string()) return std::unexpected(invalid_type(*kind, "a variant name"));
    const auto& name = kind->get_ref<const std::string&>();
    ListenTarget target;
    // The match is exact, so `window` is refused where `Window` is accepted.
    auto known = std::ranges::find(kind_names, std::string_view(name), &std::pair<Kind, std::string_view>::second);
    if (known == kind_names.end()) return std::unexpected(unknown_variant(name));
    target.kind = known->first;
    // A label sent with `Any` or `App` is ignored and stays empty, so such targets still compare
    // equal.
    if (has_label(target.kind)) {
        auto label = value.find("label");
        if (label == value.end()) return std::unexpected(missing_field("label"));
        auto text = ArgReader<std::string>::read(*label);
        if (!text) return std::unexpected(text.error());
        target.label = std::move(*text);
    }
    return target;
}

EventFilter EventFilter::aimed_at(ListenTarget target) {
    return EventFilter(Mode::Aimed, std::move(target));
}
EventFilter EventFilter::window_event(std::string label) {
    // In this mode `passes` uses only the label; the kind given here does not affect the outcome.
    return EventFilter(Mode::WindowEvent, ListenTarget{Kind::Window, std::move(label)});
}
EventFilter EventFilter::webview_event(std::string label) {
    return EventFilter(Mode::WebviewEvent, ListenTarget{Kind::Webview, std::move(label)});
}

bool EventFilter::passes(const ListenTarget& listener) const {
    if (listener.kind == Kind::Any) return true;
    // The kind must be listed and the label must be the same; a match on one alone is not enough.
    auto one_of = [&](std::initializer_list<Kind> kinds) {
        return std::ranges::find(kinds, listener.kind) != kinds.end() && listener.label == target_.label;
    };
    // An event of the window or web view itself skips `AnyLabel` listeners, even those with the
    // same label, whereas an emission aimed at that label reaches them.
    switch (mode_) {
        case Mode::WindowEvent:
            return one_of({Kind::Window, Kind::WebviewWindow});
        case Mode::WebviewEvent:
            return one_of({Kind::Webview, Kind::WebviewWindow});
        case Mode::Aimed:
            break;
    }
    // Aimed at `Window` `main`, an emission reaches `AnyLabel` and `Window` listeners labelled
    // `main`, but not a `WebviewWindow` one. Aimed at `AnyLabel` `main`, it reaches all four
    // labelled kinds.
    switch (target_.kind) {
        case Kind::Any:
            return true;
        case Kind::App:
            return listener.kind == Kind::App;
        case Kind::AnyLabel:
            return one_of({Kind::AnyLabel, Kind::Window, Kind::Webview, Kind::WebviewWindow});
        case Kind::Window:
            return one_of({Kind::AnyLabel, Kind::Window});
        case Kind::Webview:
            return one_of({Kind::AnyLabel, Kind::Webview});
        case Kind::WebviewWindow:
            return one_of({Kind::AnyLabel, Kind::WebviewWindow});
    }
    return false;
}

std::expected<EventName, std::string> ArgReader<EventName>::read(const Json& value) {
    auto text = ArgReader<std::string>::read(value);
    if (!text) return std::unexpected(text.error());
    // Length comes first, so an overlong name gets the length message and its characters are not
    // examined. A name of exactly the limit passes.
    if (text->size() > limits::event_name_bytes) return std::unexpected(event_name_too_long(text->size()));
    if (!is_valid_event_name(*text)) return std::unexpected(std::string(bad_event_name));
    return EventName{std::move(*text)};
}

}  // namespace vornex
