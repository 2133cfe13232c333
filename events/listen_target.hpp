#pragma once
// Event targets: whom a listener wants to hear and whom an emission is aimed at.
#include <optional>
#include <string>
#include <string_view>

#include "support/args.hpp"

namespace vornex {

struct ListenTarget {
    enum class Kind { Any, AnyLabel, App, Window, Webview, WebviewWindow };
    Kind kind = Kind::Any;
    std::string label;  // AnyLabel, Window, Webview and WebviewWindow only

    Json to_json() const;
    bool operator==(const ListenTarget&) const = default;
};

template <>
struct ArgReader<ListenTarget> {
    static std::expected<ListenTarget, std::string> read(const Json& value);
};

// Which listeners an emission reaches besides those whose target is `Any`.
class EventFilter {
public:
    // An emission aimed at `target` (not `Any`, which has no filter).
    static EventFilter aimed_at(ListenTarget target);
    // An event of the window `label` itself, or of the web view `label` itself.
    static EventFilter window_event(std::string label);
    static EventFilter webview_event(std::string label);

    bool passes(const ListenTarget& listener) const;

private:
    enum class Mode { Aimed, WindowEvent, WebviewEvent };
    EventFilter(Mode mode, ListenTarget target) : mode_(mode), target_(std::move(target)) {}
    Mode mode_;
    ListenTarget target_;
};

// "the event name has {} bytes, more than the limit of {}"
std::string event_name_too_long(std::size_t size);

// An event name as the page may send it: at most limits::event_name_bytes.
struct EventName {
    std::string text;
};
template <>
struct ArgReader<EventName> {
    static std::expected<EventName, std::string> read(const Json& value);
};

}  // namespace vornex
