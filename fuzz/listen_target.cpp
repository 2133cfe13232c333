// The event-name and listen-target readers. The input is read as JSON (the bridge's reader) and
// given to both; the raw bytes are also checked as an event name. A target that reads back must
// write and read back as itself, and a valid name must be valid UTF-8 whose every prefix at a
// character boundary is valid too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge/json_text.hpp"
#include "events/listen_target.hpp"
#include "support/event_name.hpp"
#include "support/limits.hpp"
#include "support/utf8.hpp"

namespace {

using namespace vornex;

void require(bool condition) {
    if (!condition) std::abort();
}

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

void check_name(std::string_view text) {
    const bool valid = is_valid_event_name(text) && text.size() <= limits::event_name_bytes;
    const auto read = ArgReader<EventName>::read(Json(std::string(text)));
    require(read.has_value() == valid);
    if (!valid) {
        require(!read.error().empty());
        return;
    }
    require(read->text == text);
    require(utf8::is_valid_utf8(text));
    for (std::size_t end = 0; end < text.size(); ++end)
        if (!is_continuation(text[end])) require(is_valid_event_name(text.substr(0, end)));
}

void check_json(const Json& value) {
    if (auto target = ArgReader<ListenTarget>::read(value)) {
        auto again = ArgReader<ListenTarget>::read(target->to_json());
        require(again.has_value() && *again == *target);
        // Every kind of filter against the target read.
        for (auto kind : {ListenTarget::Kind::Any, ListenTarget::Kind::AnyLabel, ListenTarget::Kind::App,
                          ListenTarget::Kind::Window, ListenTarget::Kind::Webview, ListenTarget::Kind::WebviewWindow}) {
            if (kind != ListenTarget::Kind::Any) (void)EventFilter::aimed_at({kind, target->label}).passes(*target);
        }
        (void)EventFilter::window_event(target->label).passes(*target);
        (void)EventFilter::webview_event(target->label).passes(*target);
    } else {
        require(!target.error().empty());
    }
    if (auto name = ArgReader<EventName>::read(value)) {
        require(value.is_string() && is_valid_event_name(name->text));
    } else {
        require(!name.error().empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_name(text);
    if (auto json = read_json(text)) {
        check_json(*json);
        if (json->is_object())
            if (auto label = json->find("label"); label != json->end() && label->is_string())
                check_name(label->get_ref<const std::string&>());
    }
    return 0;
}
