// The headless driver: the real shell on the simulated platform, driven by JSON lines.
//
// Each line on standard input is one operation {"op": NAME, ...}; each gets exactly one JSON line
// on standard output. A line that cannot be read or served gets {"error": "..."} and the driver
// goes on. docs/headless-driver.md lists every operation.
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "backends/headless/headless_platform.hpp"
#include "bridge/channel.hpp"
#include "manifest/app_manifest.hpp"
#include "platform/menu_model.hpp"
#include "shell/builder.hpp"
#include "support/accelerator.hpp"
#include "support/base64.hpp"
#include "support/format.hpp"
#include "support/json.hpp"
#include "vornex/names.hpp"

namespace {

using namespace vornex;
using namespace std::chrono_literals;

// How long a call that has not been answered may take before the driver reports it as dropped.
constexpr auto default_settle = 1000ms;

// Carries the text that the caller reads: main catches it and puts what() into the error reply.
struct OpError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- small readers --------------------------------------------------------------------------

const Json& member(const Json& op, std::string_view name) {
    // On a value that is not an object `find` gives end(), so a number or an array where an object
    // belongs is reported as a missing member. A member holding null counts as present.
    auto it = op.find(name);
    if (it == op.end()) throw OpError(fmt::format("missing member `{}`", name));
    return *it;
}

template <class T>
T get(const Json& op, std::string_view name) {
    const Json& value = member(op, name);
    // The library's exception is replaced so that the reply names the member. Numbers of another
    // kind are converted, not refused: 1.5 read as a std::uint32_t gives 1.
    try {
        return value.get<T>();
    } catch (const Json::exception&) {
        throw OpError(fmt::format("member `{}` has the wrong type", name));
    }
}

template <class T>
T get_or(const Json& op, std::string_view name, T fallback) {
    // The fallback covers an absent member only. One that is present with the wrong type, null
    // included for a string or a number, is still an error.
    return op.contains(name) ? get<T>(op, name) : fallback;
}

// The driver's binary members are base64 text.
Bytes base64_member(const Json& op, std::string_view name) {
    auto bytes = base64::decode(get<std::string>(op, name));
    if (!bytes) throw OpError("body_base64 is not base64");
    return std::move(*bytes);
}

// The object may be a nested member or the operation itself: `resize` carries width and height at
// its top level, `scale_change` inside `size`.
PixelSize read_size(const Json& value) {
    return {get<std::uint32_t>(value, "width"), get<std::uint32_t>(value, "height")};
}
PixelPoint read_point(const Json& value) {
    return {get<std::int32_t>(value, "x"), get<std::int32_t>(value, "y")};
}
PixelPointF read_point_f(const Json& value) {
    return {get<double>(value, "x"), get<double>(value, "y")};
}

Theme read_theme(const Json& op) {
    auto name = get<std::string>(op, "theme");
    if (name == "dark") return Theme::Dark;
    if (name == "light") return Theme::Light;
    throw OpError("theme must be \"light\" or \"dark\"");
}

// The spellings accepted as keys of `flags` in `set_window`. They are matched exactly, including
// case.
const std::map<std::string, WindowFlag, std::less<>> flag_names = {
    {"fullscreen", WindowFlag::Fullscreen},   {"minimized", WindowFlag::Minimized},
    {"maximized", WindowFlag::Maximized},     {"focused", WindowFlag::Focused},
    {"decorated", WindowFlag::Decorated},     {"resizable", WindowFlag::Resizable},
    {"maximizable", WindowFlag::Maximizable}, {"minimizable", WindowFlag::Minimizable},
    {"closable", WindowFlag::Closable},       {"visible", WindowFlag::Visible},
    {"enabled", WindowFlag::Enabled},         {"alwaysOnTop", WindowFlag::AlwaysOnTop},
};

MonitorInfo read_monitor(const Json& value) {
    MonitorInfo m;
    // The name may be absent or null, and both leave it unset. The other members are required.
    if (value.contains("name") && !value["name"].is_null()) m.name = get<std::string>(value, "name");
    m.size = read_size(member(value, "size"));
    m.position = read_point(member(value, "position"));
    const Json& work = member(value, "workArea");
    m.work_area = {read_point(member(work, "position")), read_size(member(work, "size"))};
    m.scale_factor = get<double>(value, "scaleFactor");
    return m;
}

// What a Windows menu would show for `node`, and its children.
Json describe_menu(const MenuNode& node) {
    Json out{{"id", node.id()}, {"kind", menu_kind_name(node.kind())}};
    if (auto item = node.predefined()) out["predefined"] = predefined_name(*item);
    // The root of a menu has no caption or enabled state of its own, so these are written for the
    // entries below it.
    if (node.kind() != MenuKind::Menu) {
        out["text"] = node.text();
        out["enabled"] = node.enabled();
    }
    if (node.kind() == MenuKind::Check) out["checked"] = node.checked();
    if (auto accelerator = node.accelerator()) out["accelerator"] = windows_display_text(*accelerator);
    if (auto icon = node.icon()) {
        if (const auto* native = std::get_if<NativeIcon>(&*icon))
            out["icon"] = native->name;
        else if (const auto& image = std::get<std::shared_ptr<const Image>>(*icon))
            out["icon"] = {{"width", image->width()}, {"height", image->height()}};
    }
    if (node.kind() == MenuKind::Menu || node.kind() == MenuKind::Submenu) {
        // Set before the loop so that an empty menu shows an empty array and not a missing member.
        out["items"] = Json::array();
        for (const auto& child : node.children()) out["items"].push_back(describe_menu(*child));
    }
    return out;
}

// A window or application without a menu is described as null.
Json describe_menu(const std::shared_ptr<MenuNode>& node) {
    return node ? describe_menu(*node) : Json(nullptr);
}

// ---- the driver -----------------------------------------------------------------------------

class Driver {
public:
    // Builds the shell on the simulated platform. A failure is thrown, and main ends the program
    // with it, because no operation could be served without a shell.
    Driver() {
        auto built = builder_.build(build_app_manifest(EmbeddedAssets{}), platform_);
        if (!built) throw std::runtime_error(built.error());
        shell_ = std::move(*built);
    }

    // Looks up the operation by name and calls its handler. Errors leave as exceptions; the driver
    // and its windows stay as the handler left them, ready for the next line.
    Json run(const Json& op) {
        auto name = get<std::string>(op, "op");
        auto found = ops().find(name);
        if (found == ops().end()) throw OpError(fmt::format("unknown op `{}`", name));
        return found->second(*this, op);
    }

private:
    using Op = std::function<Json(Driver&, const Json&)>;

    // One function per operation.
    static const std::map<std::string, Op, std::less<>>& ops() {
        // Built on first use and shared afterwards. The entries are member functions, and
        // std::function passes the Driver& as their object; a new operation has to be listed here
        // to be reachable.
        static const std::map<std::string, Op, std::less<>> table = {
            {"scripts", &Driver::op_scripts},
            {"request", &Driver::op_request},
            {"post", &Driver::op_post},
            {"pump", &Driver::op_pump},
            {"resize", &Driver::op_resize},
            {"move", &Driver::op_move},
            {"focus", &Driver::op_focus},
            {"blur", &Driver::op_blur},
            {"scale_change", &Driver::op_scale_change},
            {"theme_changed", &Driver::op_theme_changed},
            {"drag", &Driver::op_drag},
            {"close_requested", &Driver::op_close_requested},
            {"close", &Driver::op_close},
            {"set_window", &Driver::op_set_window},
            {"set_monitors", &Driver::op_set_monitors},
            {"set_cursor", &Driver::op_set_cursor},
            {"fail_queries", &Driver::op_fail_queries},
            {"navigate", &Driver::op_navigate},
            {"renderer_gone", &Driver::op_renderer_gone},
            {"activate_menu_item", &Driver::op_activate_menu_item},
            {"menus", &Driver::op_menus},
            {"channel", &Driver::op_channel},
        };
        return table;
    }

    // Operations that name no window or web view address `main`, so {"op": "focus"} focuses the
    // main window.
    std::string label(const Json& op, std::string_view name = "window") const {
        return get_or<std::string>(op, name, "main");
    }

    // The reference leads to the platform's own record, so handlers that assign through it change
    // what the shell sees when it asks the platform.
    SimulatedWindow& window(const Json& op) {
        auto* w = platform_.window(label(op));
        if (!w) throw OpError(fmt::format("no window `{}`", label(op)));
        return *w;
    }

    // Runs the main thread until it goes quiet and answers what was evaluated.
    Json evaluated() {
        // Pumping comes first because scripts may be evaluated by tasks that are still queued;
        // taking them earlier would leave those for a later reply.
        platform_.pump();
        Json out = Json::array();
        for (auto& s : platform_.take_evaluated()) out.push_back({{"webview", s.webview}, {"script", s.script}});
        return out;
    }

    // The reply's other members are worked out by the caller, before the pump in here. They show
    // the state right after the event, not after the work that follows it.
    Json with_evaluated(Json reply = Json::object()) {
        reply["evaluated"] = evaluated();
        return reply;
    }

    Json op_scripts(const Json& op) {
        auto webview = label(op, "webview");
        // Searches by web view label, which need not be the label of its window. Labels the
        // platform has no window for are skipped.
        for (const auto& name : shell_->windows().window_labels()) {
            auto* w = platform_.window(name);
            if (w && w->webview == webview) return {{"scripts", w->setup.page_scripts}};
        }
        throw OpError(fmt::format("no webview `{}`", webview));
    }

    Json op_request(const Json& op) {
        SchemeRequest request;
        request.method = get_or<std::string>(op, "method", "POST");
        request.url = get<std::string>(op, "url");
        if (op.contains("headers")) {
            const Json& headers = op["headers"];
            if (!headers.is_object()) throw OpError("member `headers` must be an object");
            for (const auto& [name, value] : headers.items()) {
                if (!value.is_string()) throw OpError(fmt::format("header `{}` must be a string", name));
                request.headers.add(name, value.get<std::string>());
            }
        }
        // `body_base64` wins when both members are given. With neither, the request goes out with
        // an empty body.
        if (op.contains("body_base64")) {
            request.body = base64_member(op, "body_base64");
        } else if (op.contains("body")) {
            auto text = get<std::string>(op, "body");
            request.body.assign(text.begin(), text.end());
        }
        auto settle = std::chrono::milliseconds(get_or<int>(op, "settle_ms", int(default_settle.count())));

        // The callback shares ownership of the mutex and the slot, because an answer may come
        // after the settle time, when this function has returned. The lock is needed since a
        // worker thread may write the slot while the loop reads it.
        auto mutex = std::make_shared<std::mutex>();
        auto response = std::make_shared<std::optional<SchemeResponse>>();
        platform_.delegate().on_scheme_request(label(op, "webview"), std::move(request),
                                               [this, mutex, response](SchemeResponse r) {
                                                   {
                                                       std::lock_guard guard(*mutex);
                                                       *response = std::move(r);
                                                   }
                                                   // A reply from a worker wakes the waiting loop.
                                                   platform_.post([] {});
                                               });
        platform_.pump_until(
            [&] {
                std::lock_guard guard(*mutex);
                return response->has_value();
            },
            settle);
        std::lock_guard guard(*mutex);
        // Without an answer in time these values stand: a null status and no headers, which is how
        // a dropped call shows.
        Json reply{{"status", nullptr}, {"headers", Json::object()}};
        if (*response) {
            auto& r = **response;
            reply["status"] = r.status;
            for (const auto& [name, value] : r.headers.entries()) reply["headers"][name] = value;
            // The body goes out as base64 only when the reply carries the named response header
            // and its type is application/octet-stream. Other bodies are written as text.
            bool text =
                !r.headers.get(names::response_header) || r.headers.get("Content-Type") != "application/octet-stream";
            if (text)
                reply["body"] = std::string(r.body.begin(), r.body.end());
            else
                reply["body_base64"] = base64::encode(r.body);
        }
        return with_evaluated(std::move(reply));
    }

    Json op_post(const Json& op) {
        auto url = get<std::string>(op, "url");
        auto message = get<std::string>(op, "message");
        auto settle = std::chrono::milliseconds(get_or<int>(op, "settle_ms", int(default_settle.count())));
        // The message has no responder, so nothing tells directly whether it was served; the
        // scripts evaluated afterwards are the evidence.
        platform_.delegate().on_post_message(label(op, "webview"), url, message);
        // A post-message is answered by a script: wait for the first one, or give up after the
        // settle time (a dropped call has none).
        Json collected = Json::array();
        platform_.pump_until(
            [&] {
                // The condition does the collecting itself: what it takes is gone from the
                // platform, so it must be kept in `collected` across calls.
                for (auto& s : evaluated()) collected.push_back(std::move(s));
                return !collected.empty();
            },
            settle);
        // A last sweep for scripts that came after the condition was last checked, so they do not
        // turn up in the next operation's reply.
        for (auto& s : evaluated()) collected.push_back(std::move(s));
        return {{"evaluated", collected}};
    }

    Json op_pump(const Json& op) {
        auto ms = get_or<int>(op, "ms", 0);
        // The condition stays false, so the time limit is what ends the wait. With the default of
        // 0 the work is left to the pump in with_evaluated.
        platform_.pump_until([] { return false; }, std::chrono::milliseconds(ms));
        return with_evaluated();
    }

    Json op_resize(const Json& op) {
        auto& w = window(op);
        // The record is changed before the delegate is told, so a shell that queries the size
        // while handling the event gets the new one. The other event operations keep the same
        // order.
        w.inner_size = read_size(op);
        platform_.delegate().on_window_resized(label(op), w.inner_size);
        return with_evaluated();
    }

    Json op_move(const Json& op) {
        auto& w = window(op);
        w.outer_position = read_point(op);
        platform_.delegate().on_window_moved(label(op), w.outer_position);
        return with_evaluated();
    }

    Json focus_changed(const Json& op, bool focused) {
        window(op).flags[WindowFlag::Focused] = focused;
        platform_.delegate().on_focus_changed(label(op), focused);
        return with_evaluated();
    }
    Json op_focus(const Json& op) { return focus_changed(op, true); }
    Json op_blur(const Json& op) { return focus_changed(op, false); }

    Json op_scale_change(const Json& op) {
        auto& w = window(op);
        w.scale_factor = get<double>(op, "scaleFactor");
        // A scale change brings its new client size along, and both are stored before the single
        // report. No separate resize event is sent.
        w.inner_size = read_size(member(op, "size"));
        platform_.delegate().on_scale_changed(label(op), w.scale_factor, w.inner_size);
        return with_evaluated();
    }

    Json op_theme_changed(const Json& op) {
        auto& w = window(op);
        w.theme = read_theme(op);
        platform_.delegate().on_theme_changed(label(op), w.theme);
        return with_evaluated();
    }

    Json op_drag(const Json& op) {
        static const std::map<std::string, DragKind, std::less<>> kinds = {
            {"enter", DragKind::Enter}, {"over", DragKind::Over}, {"drop", DragKind::Drop}, {"leave", DragKind::Leave}};
        auto kind = kinds.find(get<std::string>(op, "kind"));
        if (kind == kinds.end()) throw OpError("kind must be enter, over, drop or leave");
        DragEvent event;
        event.kind = kind->second;
        event.paths = get_or<std::vector<std::string>>(op, "paths", {});
        if (op.contains("position")) event.position = read_point_f(op["position"]);
        // The source chooses between the two drag events: `window` reports under the window label,
        // `webview` under the web view label. Paths and position are optional, as a `leave` event
        // may have neither.
        auto source = get_or<std::string>(op, "source", "window");
        if (source == "window")
            platform_.delegate().on_window_drag(label(op), event);
        else if (source == "webview")
            platform_.delegate().on_webview_drag(label(op, "webview"), event);
        else
            throw OpError("source must be \"window\" or \"webview\"");
        return with_evaluated();
    }

    Json op_close_requested(const Json& op) {
        // Called for its check alone: an unknown label becomes an error before the delegate is
        // asked.
        window(op);
        // Asks the question without acting on the answer, so the window stays open even when
        // `allowed` is true. `close` is the operation that goes on to close it.
        bool allowed = platform_.delegate().on_close_requested(label(op));
        return with_evaluated({{"allowed", allowed}});
    }

    Json op_close(const Json& op) {
        window(op);
        bool closed = platform_.request_close(label(op));
        // Read before the pump in with_evaluated. It is null as long as the platform has no exit
        // code.
        auto code = platform_.exit_code();
        return with_evaluated({{"closed", closed}, {"exit_code", code ? Json(*code) : Json(nullptr)}});
    }

    Json op_set_window(const Json& op) {
        // Changes what the platform will answer without sending an event, unlike `resize`, `move`
        // or `theme_changed`. Members left out keep their values. They are applied in the order
        // below, so an error part-way leaves the earlier ones set.
        auto& w = window(op);
        if (op.contains("title")) w.title = get<std::string>(op, "title");
        if (op.contains("innerSize")) w.inner_size = read_size(op["innerSize"]);
        if (op.contains("outerSize")) w.outer_size = read_size(op["outerSize"]);
        if (op.contains("innerPosition")) w.inner_position = read_point(op["innerPosition"]);
        if (op.contains("outerPosition")) w.outer_position = read_point(op["outerPosition"]);
        if (op.contains("scaleFactor")) w.scale_factor = get<double>(op, "scaleFactor");
        if (op.contains("theme")) w.theme = read_theme(op);
        if (op.contains("webviewPosition")) w.webview_position = read_point(op["webviewPosition"]);
        if (op.contains("webviewSize")) w.webview_size = read_size(op["webviewSize"]);
        if (op.contains("flags")) {
            for (const auto& [name, value] : member(op, "flags").items()) {
                auto flag = flag_names.find(name);
                if (flag == flag_names.end()) throw OpError(fmt::format("unknown flag `{}`", name));
                if (!value.is_boolean()) throw OpError(fmt::format("flag `{}` must be a boolean", name));
                // Touches the named flag only; flags that are not listed keep their state.
                w.flags[flag->second] = value.get<bool>();
            }
        }
        return {{"ok", true}};
    }

    Json op_set_monitors(const Json& op) {
        std::vector<MonitorInfo> monitors;
        // The new list is complete before it replaces the old one, so an unreadable monitor leaves
        // the previous list in place. An empty array is accepted and leaves no monitors.
        for (const auto& m : member(op, "monitors")) monitors.push_back(read_monitor(m));
        platform_.monitors() = std::move(monitors);
        return {{"ok", true}};
    }

    Json op_set_cursor(const Json& op) {
        const Json& at = member(op, "position");
        // Null takes the pointer position away. The member itself is required, so forgetting it is
        // an error and not a reset.
        platform_.cursor() = at.is_null() ? std::nullopt : std::optional(read_point_f(at));
        return {{"ok", true}};
    }

    Json op_fail_queries(const Json& op) {
        const Json& message = member(op, "message");
        // A text is handed to the platform as the failure message for queries, and null withdraws
        // it.
        platform_.fail_queries(message.is_null() ? std::nullopt : std::optional(get<std::string>(op, "message")));
        return {{"ok", true}};
    }

    // A new document commits in the web view (a navigation, a reload).
    Json op_navigate(const Json& op) {
        platform_.delegate().on_document_started(label(op, "webview"), get<std::string>(op, "url"));
        return with_evaluated();
    }

    // The web view's renderer ends; answers the loads the shell asked for since.
    Json op_renderer_gone(const Json& op) {
        // The platform's list of loads keeps growing, so the count taken here separates old from
        // new: with 2 before and 3 after, the reply holds the entry at index 2.
        const auto before = platform_.navigations().size();
        platform_.delegate().on_renderer_gone(label(op, "webview"));
        Json loads = Json::array();
        for (auto i = before; i < platform_.navigations().size(); ++i)
            loads.push_back(
                {{"webview", platform_.navigations()[i].first}, {"url", platform_.navigations()[i].second}});
        return with_evaluated({{"navigations", loads}});
    }

    Json op_activate_menu_item(const Json& op) {
        platform_.activate_menu_item(get<std::string>(op, "id"));
        return with_evaluated();
    }

    Json op_menus(const Json& op) {
        // The window's menu and the application's menu are separate, and either can be null in the
        // reply.
        return {{"window", describe_menu(window(op).menu)}, {"app", describe_menu(platform_.app_menu())}};
    }

    // Opens a channel to a page callback, sends the messages and releases the channel.
    Json op_channel(const Json& op) {
        auto flavour = get_or<std::string>(op, "flavour", "indexed");
        if (flavour != "indexed" && flavour != "reply") throw OpError("flavour must be \"indexed\" or \"reply\"");
        // All messages are decoded before the channel is opened, so a malformed one is reported
        // without anything having been sent.
        std::vector<Payload> messages;
        for (const auto& message : member(op, "messages")) {
            if (message.contains("base64"))
                messages.emplace_back(base64_member(message, "base64"));
            else
                messages.emplace_back(member(message, "json"));
        }
        {
            PageChannel channel(
                platform_, shell_->windows(), shell_->channel_data(),
                current_page(shell_->windows(), label(op, "webview")), get<std::uint32_t>(op, "callback"),
                flavour == "indexed" ? PageChannel::Flavour::Indexed : PageChannel::Flavour::PlainReply);
            for (auto& message : messages) {
                if (auto sent = channel.send(std::move(message)); !sent) throw OpError(sent.error());
            }
        }
        return with_evaluated();
    }

    // The order matters: members are destroyed from the last to the first, so the shell goes
    // before the platform it was built on.
    HeadlessPlatform platform_;
    ShellBuilder builder_;
    std::unique_ptr<Shell> shell_;
};

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    std::unique_ptr<Driver> driver;
    try {
        driver = std::make_unique<Driver>();
    } catch (const std::exception& e) {
        std::cerr << "vornex-headless: " << e.what() << "\n";
        // A start-up failure is told apart from the normal end of input, which gives 0. It goes to
        // standard error, as no operation was read that could be answered.
        return 101;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        // Blank lines, including the lone carriage return of a CRLF file, are skipped and get no
        // reply.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        Json reply;
        // Covers parsing as well as running, so a line that is not JSON gets an error reply like a
        // failed operation and the loop continues.
        try {
            auto op = Json::parse(line);
            if (!op.is_object()) throw OpError("a line must be a JSON object");
            reply = driver->run(op);
        } catch (const std::exception& e) {
            reply = {{"error", e.what()}};
        }
        // Bytes that are not UTF-8, such as those of a text body, are written as the replacement
        // character. The default would throw, and out here nothing would catch it. The flush lets
        // a caller at the other end of a pipe wait for the reply before sending its next line.
        std::cout << reply.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace) << "\n" << std::flush;
    }
    return 0;
}
