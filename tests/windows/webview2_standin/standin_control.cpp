// The stand-in's control channel: JSON lines over TCP to a test, in the shapes of the headless
// driver (docs/headless-driver.md) plus the runtime's own records. At environment creation the DLL
// connects to 127.0.0.1:<VORNEX_TEST_RUNTIME_CONTROL> (unset: no network, the runtime works as
// usual). The socket is read on a thread of its own; every op runs on the UI thread, one after
// another, and page ops wait until the host's first navigation completed.
//
//   scripts   {"scripts": [...]}: the AddScriptToExecuteOnDocumentCreated scripts, in order.
//   request   method, url, headers, body | body_base64, settle_ms (1000), context (FETCH): raises
//             WebResourceRequested if a filter matches; answers {"status", "headers", "body" or
//             "body_base64" (application/octet-stream), "reason", "intercepted", "elapsed_ms",
//             "request_body_read" (bytes of the request's body the host read), "evaluated"} once the response is set
//             and the deferral completed, status null when none came within settle_ms. With "discard_body": true the
//             body is only counted: "body_size", "checksum" (FNV-1a 64, hex) and the process's "memory". With
//             "close_after_raise": true the window gets WM_CLOSE right after the handlers returned
//             and the answer is {"raised": true, "deferral_open": BOOL}.
//   post      url, message, settle_ms: raises WebMessageReceived; {"evaluated"} after the first
//             script the host ran, or after settle_ms.
//   navigate  url, failed_status (none: success), user_initiated (false), settle_ms: a main-frame
//             navigation the page (or, user_initiated, the user) started (NavigationStarting,
//             ContentLoading on success, NavigationCompleted);
//             {"evaluated"} after settle_ms.
//   new_window  url, user_initiated (false), has_size (false), bars (true: tab-shaped): raises
//             NewWindowRequested; {"handled", "new_window_set"} as the host left the args, once its
//             deferral (if it took one: "deferred": true) is completed; "popup" the index of the
//             popup (see `popups`) whose web view it gave.
//   popups    {"popups": [...]}: each popup web view the host made, with its window: "window" (it
//             exists), "shown", "owner_is_app", "client", "window_title", "closed", "scripts",
//             "host_objects", "filters", "events" (those listened to), "settings", "source".
//   popup_event  index, event ("close": the page calls window.close(); "title", title: its title
//             changes): {"raised", "popups"} once the host went quiet.
//   context_menu  target ("page"), select (a label; none: nothing chosen), popup (an index of
//             `popups`; none: the app's web view): raises ContextMenuRequested with the runtime's
//             default menu for that target, then chooses the item of that label;
//             {"items", "handled", "selected", "evaluated"} once the host went quiet.
//   download  path (the runtime's own choice, with the suggested name last): raises
//             DownloadStarting where the runtime offers it (VORNEX_TEST_RUNTIME_OFFERS=downloads);
//             {"cancel", "handled", "result_file_path"} as the host left the args.
//   permission  origin, kind (COREWEBVIEW2_PERMISSION_KIND): raises PermissionRequested;
//             {"state", "deferred": false} when the host answered in its handler, {"state": null,
//             "deferred": true} when it took the deferral (the answer comes in `dialogs`).
//   dialogs   button (IDYES 6, IDNO 7; none: only read), after_ms (200): the message boxes open on
//             the UI thread after that time, {"dialogs": [{"text", "title"}], "deferred_answers":
//             the states of deferred permission requests answered since}; the first box is
//             answered with `button`.
//   pump      ms: {"evaluated"} after that time.
//   runtime   what the host set up and called (see describe() in standin_objects.cpp).
//   close     posts WM_CLOSE to the parent window of every controller: {"closing": true}.
//   key       code (a virtual-key code), modifiers (["ctrl", "shift", "alt"]), repeat, menu_item
//             (a label such as "Test\tCtrl+K": a menu bar with that one item is put on the window
//             first), popup (an index of `popups`; none: the app's web view): raises
//             AcceleratorKeyPressed as a key pressed in that web view;
//             {"handled", "browser_key_enabled", "commands": the WM_COMMAND ids the window got}.
//   quit      ends the host's message loop as the shell's Quit does, with the window still there
//             (WM_QUIT on the UI thread): {"quitting": true}.
//   process_failed  kind (COREWEBVIEW2_PROCESS_FAILED_KIND, default 1: the page's renderer exited);
//             {"evaluated", "navigations"} once the host went quiet.
//
// "evaluated" lists the scripts the host ran with ExecuteScript since the last answer, as
// {"webview": "main", "script": TEXT}, after the host's queue went quiet.
#include <winsock2.h>
#include <ws2tcpip.h>
// after winsock2.h
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>

#include "tests/windows/webview2_standin/standin.hpp"

namespace vornex::standin {
namespace {

using Clock = std::chrono::steady_clock;

// How long an op waits for the host's first navigation (the page being there) before it answers
// without it.
constexpr unsigned navigation_wait_ms = 30000;
constexpr unsigned default_settle_ms = 1000;

SOCKET control = INVALID_SOCKET;

std::mutex& send_lock() {
    static auto* lock = new std::mutex();
    return *lock;
}

void send_line(const Json& reply) {
    std::string text = reply.dump(-1, ' ', false, Json::error_handler_t::replace);
    text += '\n';
    std::lock_guard guard(send_lock());
    const char* at = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        int sent = send(control, at, int(std::min<std::size_t>(left, 1 << 20)), 0);
        if (sent <= 0) return;
        at += sent;
        left -= std::size_t(sent);
    }
}

// ---- base64 ----

constexpr char base64_digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64_encode(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = unsigned(bytes[i]) << 16 | unsigned(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int shift : {18, 12, 6, 0}) out += base64_digits[(v >> shift) & 63];
    }
    if (i < bytes.size()) {
        unsigned v = unsigned(bytes[i]) << 16 | (i + 1 < bytes.size() ? unsigned(bytes[i + 1]) << 8 : 0u);
        out += base64_digits[(v >> 18) & 63];
        out += base64_digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? base64_digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::vector<std::uint8_t> base64_decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        const char* digit = std::char_traits<char>::find(base64_digits, 64, c);
        if (!digit) continue;  // padding and line breaks
        value = value << 6 | unsigned(digit - base64_digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(std::uint8_t((value >> bits) & 0xff));
        }
    }
    return out;
}

// ---- helpers on the UI thread ----

Json take_evaluated() {
    Json out = Json::array();
    for (auto& script : std::exchange(runtime().evaluated, {}))
        out.push_back({{"webview", "main"}, {"script", script}});
    return out;
}

// Lets the host's queue run until it posts no more scripts: each round goes to the back of the
// queue, behind whatever the host posted before it.
void drain(std::function<void()> then, int rounds_left = 50, std::uint64_t seen = ~std::uint64_t(0)) {
    post([then = std::move(then), rounds_left, seen]() mutable {
        std::uint64_t now = runtime().evaluated_count;
        if (now == seen || rounds_left == 0)
            then();
        else
            drain(std::move(then), rounds_left - 1, now);
    });
}

// Runs `then(true)` once the host's first navigation completed, or `then(false)` after the wait.
void when_navigated(std::function<void(bool)> then) {
    auto& rt = runtime();
    if (rt.navigated) {
        then(true);
        return;
    }
    auto once = std::make_shared<std::function<void(bool)>>(std::move(then));
    rt.on_navigated.push_back([once] {
        if (*once) std::exchange(*once, nullptr)(true);
    });
    after(navigation_wait_ms, [once] {
        if (*once) std::exchange(*once, nullptr)(false);
    });
}

// Polls `ready` until it holds or `ms` passed, then runs `then`.
void wait_until(std::function<bool()> ready, Clock::time_point deadline, std::function<void()> then) {
    if (ready() || Clock::now() >= deadline) {
        then();
        return;
    }
    after(5, [ready = std::move(ready), deadline, then = std::move(then)]() mutable {
        wait_until(std::move(ready), deadline, std::move(then));
    });
}

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

Json memory_use() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return nullptr;
    return {{"peak_working_set", counters.PeakWorkingSetSize},
            {"working_set", counters.WorkingSetSize},
            {"peak_pagefile_usage", counters.PeakPagefileUsage}};
}

std::string hex(std::uint64_t value) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

struct OpError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class T>
T member_or(const Json& op, const char* name, T fallback) {
    auto found = op.find(name);
    if (found == op.end()) return fallback;
    try {
        return found->get<T>();
    } catch (const Json::exception&) {
        throw OpError(std::string("member `") + name + "` has the wrong type");
    }
}

using Reply = std::function<void(Json)>;

// ---- ops ----

void op_scripts(const Json&, Reply reply) {
    when_navigated([reply](bool navigated) {
        if (!navigated) {
            reply({{"error", "the host has not navigated its web view"}});
            return;
        }
        Json scripts = Json::array();
        for (const auto& script : runtime().scripts)
            if (!script.removed) scripts.push_back(script.text);
        reply({{"scripts", scripts}});
    });
}

PageRequest read_request(const Json& op) {
    PageRequest request;
    request.method = member_or<std::string>(op, "method", "POST");
    if (!op.contains("url")) throw OpError("missing member `url`");
    request.url = member_or<std::string>(op, "url", "");
    if (auto headers = op.find("headers"); headers != op.end()) {
        if (!headers->is_object()) throw OpError("member `headers` must be an object");
        for (const auto& [name, value] : headers->items()) {
            if (!value.is_string()) throw OpError("header `" + name + "` must be a string");
            request.headers.emplace_back(name, value.get<std::string>());
        }
    }
    if (op.contains("body_base64")) {
        request.body = base64_decode(member_or<std::string>(op, "body_base64", ""));
    } else if (op.contains("body")) {
        auto text = member_or<std::string>(op, "body", "");
        request.body.assign(text.begin(), text.end());
    }
    request.context = member_or<int>(op, "context", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH);
    return request;
}

Json outcome_json(const RequestOutcome& outcome, bool discarded) {
    Json out{{"status", nullptr}, {"headers", Json::object()}, {"intercepted", outcome.intercepted}};
    if (!outcome.response) return out;
    out["request_body_read"] = outcome.request_body_read;
    const PageResponse& response = *outcome.response;
    out["status"] = response.status;
    out["reason"] = response.reason;
    bool bytes = false;
    for (const auto& [name, value] : response.headers) {
        out["headers"][name] = value;
        if (same_name(name, "Content-Type") && value == "application/octet-stream") bytes = true;
    }
    if (discarded) {
        out["body_size"] = response.body_size;
        out["checksum"] = hex(response.checksum);
        out["memory"] = memory_use();
    } else if (bytes) {
        out["body_base64"] = base64_encode(response.body);
    } else {
        out["body"] = std::string(response.body.begin(), response.body.end());
    }
    if (response.stream_at_end) out["stream_at_end"] = true;
    return out;
}

void op_request(const Json& op, Reply reply) {
    PageRequest request = read_request(op);
    bool discard = member_or<bool>(op, "discard_body", false);
    bool close_after = member_or<bool>(op, "close_after_raise", false);
    unsigned settle = member_or<unsigned>(op, "settle_ms", default_settle_ms);
    when_navigated([=, request = std::move(request)](bool) mutable {
        auto started = Clock::now();
        std::function<void(bool)> raised;
        if (close_after) {
            // The user closes the window while the host still owes the answer: the close runs now,
            // before anything the host posted for the answer.
            raised = [reply](bool deferral_open) {
                HWND parent = parent_window();
                Json out{{"raised", true}, {"deferral_open", deferral_open}};
                reply(out);
                if (parent && IsWindow(parent)) SendMessageW(parent, WM_CLOSE, 0, 0);
            };
        }
        raise_request(std::move(request), discard, settle, std::move(raised),
                      [reply, discard, close_after, started](RequestOutcome outcome) {
                          if (close_after) return;
                          Json out = outcome_json(outcome, discard);
                          out["elapsed_ms"] =
                              std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
                          drain([reply, out = std::move(out)]() mutable {
                              out["evaluated"] = take_evaluated();
                              reply(std::move(out));
                          });
                      });
    });
}

void op_post(const Json& op, Reply reply) {
    if (!op.contains("url") || !op.contains("message")) throw OpError("`post` needs `url` and `message`");
    auto url = member_or<std::string>(op, "url", "");
    auto message = member_or<std::string>(op, "message", "");
    unsigned settle = member_or<unsigned>(op, "settle_ms", default_settle_ms);
    when_navigated([=](bool) {
        std::uint64_t before = runtime().evaluated_count;
        raise_message(url, message);
        // A post-message is answered by a script: wait for the first, or give up after the settle time.
        wait_until([before] { return runtime().evaluated_count > before; },
                   Clock::now() + std::chrono::milliseconds(settle),
                   [reply] { drain([reply] {
                                 reply({{"evaluated", take_evaluated()}});
                             }); });
    });
}

void op_navigate(const Json& op, Reply reply) {
    if (!op.contains("url")) throw OpError("missing member `url`");
    auto url = member_or<std::string>(op, "url", "");
    std::optional<int> failure;
    if (op.contains("failed_status")) failure = member_or<int>(op, "failed_status", 0);
    unsigned settle = member_or<unsigned>(op, "settle_ms", default_settle_ms);
    const bool user = member_or<bool>(op, "user_initiated", false);
    when_navigated([=](bool) {
        raise_navigation(url, failure, user);
        after(settle, [reply] { drain([reply] { reply({{"evaluated", take_evaluated()}}); }); });
    });
}

void op_new_window(const Json& op, Reply reply) {
    if (!op.contains("url")) throw OpError("missing member `url`");
    auto url = member_or<std::string>(op, "url", "");
    const bool user = member_or<bool>(op, "user_initiated", false);
    const bool has_size = member_or<bool>(op, "has_size", false);
    const bool bars = member_or<bool>(op, "bars", true);
    when_navigated([=](bool) {
        raise_new_window(url, user, has_size, bars, [reply](Json out) { drain([reply, out] { reply(out); }); });
        // A no-op once answered.
        after(10000, [reply] { reply({{"error", "the host never completed the request"}}); });
    });
}

void op_popups(const Json&, Reply reply) {
    drain([reply] { reply({{"popups", describe_popups()}}); });
}

void op_popup_event(const Json& op, Reply reply) {
    const auto index = member_or<std::size_t>(op, "index", 0);
    const auto event = member_or<std::string>(op, "event", "");
    const auto title = member_or<std::string>(op, "title", "");
    Json out = raise_popup_event(index, event, title);
    // The host closes from its own queue.
    after(50, [reply, out]() mutable {
        drain([reply, out]() mutable {
            out["popups"] = describe_popups();
            reply(std::move(out));
        });
    });
}

// The states of deferred permission requests, as the host completed them.
Json& deferred_answers() {
    static auto* answers = new Json(Json::array());
    return *answers;
}

void op_permission(const Json& op, Reply reply) {
    if (!op.contains("origin")) throw OpError("missing member `origin`");
    auto origin = member_or<std::string>(op, "origin", "");
    const int kind = member_or<int>(op, "kind", 0);
    when_navigated([=](bool) {
        raise_permission(origin, kind, [reply](int state, bool deferred) {
            if (deferred)
                deferred_answers().push_back(state);
            else
                reply({{"state", state}, {"deferred", false}});
        });
        // A no-op once answered above.
        reply({{"state", nullptr}, {"deferred", true}});
    });
}

void op_context_menu(const Json& op, Reply reply) {
    auto target = member_or<std::string>(op, "target", "page");
    auto select = member_or<std::string>(op, "select", "");
    std::optional<std::size_t> popup;
    if (op.contains("popup")) popup = member_or<std::size_t>(op, "popup", 0);
    when_navigated([=](bool) {
        Json out = raise_context_menu(target, select, popup);
        // What the chosen item does runs from the queue, after the menu closed.
        after(50, [reply, out = std::move(out)]() mutable {
            drain([reply, out = std::move(out)]() mutable {
                out["evaluated"] = take_evaluated();
                reply(std::move(out));
            });
        });
    });
}

void op_download(const Json& op, Reply reply) {
    if (!op.contains("path")) throw OpError("missing member `path`");
    auto path = member_or<std::string>(op, "path", "");
    when_navigated([=](bool) { reply(raise_download(path)); });
}

void op_dialogs(const Json& op, Reply reply) {
    std::optional<int> button;
    if (op.contains("button")) button = member_or<int>(op, "button", 0);
    const unsigned ms = member_or<unsigned>(op, "after_ms", 200);
    after(ms, [reply, button] {
        Json boxes = message_boxes(button);
        // The box answered goes, and the host carries out the answer, before this op answers.
        after(button ? 300u : 0u, [reply, boxes] {
            reply({{"dialogs", boxes}, {"deferred_answers", std::exchange(deferred_answers(), Json::array())}});
        });
    });
}

void op_pump(const Json& op, Reply reply) {
    unsigned ms = member_or<unsigned>(op, "ms", 0);
    after(ms, [reply] { drain([reply] { reply({{"evaluated", take_evaluated()}}); }); });
}

void op_runtime(const Json&, Reply reply) {
    when_navigated([reply](bool navigated) {
        Json out = describe();
        out["navigated"] = navigated;
        reply(std::move(out));
    });
}

void op_process_failed(const Json& op, Reply reply) {
    int kind = member_or<int>(op, "kind", 1);
    when_navigated([kind, reply](bool) {
        raise_process_failed(kind);
        // The host reloads from its own queue, after the handler returned.
        after(50, [reply] {
            drain([reply] {
                Json navigations = Json::array();
                for (const auto& n : runtime().navigations) navigations.push_back(n.uri);
                reply({{"evaluated", take_evaluated()}, {"navigations", navigations}});
            });
        });
    });
}

void op_close(const Json&, Reply reply) {
    HWND parent = parent_window();
    if (!parent || !IsWindow(parent)) {
        reply({{"error", "there is no window to close"}});
        return;
    }
    reply({{"closing", true}});
    PostMessageW(parent, WM_CLOSE, 0, 0);
    // The windows of the other web views go too, so that the program ends.
    for (HWND other : other_parent_windows())
        if (IsWindow(other)) PostMessageW(other, WM_CLOSE, 0, 0);
}

// The menu commands the host's window receives, seen through a subclass of its window procedure.
constexpr UINT test_item_id = 0x7F00;
WNDPROC host_procedure = nullptr;
std::vector<unsigned> commands_seen;

LRESULT CALLBACK watching_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND && HIWORD(wparam) == 0) commands_seen.push_back(LOWORD(wparam));
    return CallWindowProcW(host_procedure, hwnd, message, wparam, lparam);
}

void op_key(const Json& op, Reply reply) {
    const auto code = member_or<unsigned>(op, "code", 0);
    const bool repeat = member_or<bool>(op, "repeat", false);
    std::vector<BYTE> held;
    for (const auto& name : member_or<std::vector<std::string>>(op, "modifiers", {})) {
        if (name == "ctrl")
            held.insert(held.end(), {VK_CONTROL, VK_LCONTROL});
        else if (name == "shift")
            held.insert(held.end(), {VK_SHIFT, VK_LSHIFT});
        else if (name == "alt")
            held.insert(held.end(), {VK_MENU, VK_LMENU});
        else
            throw OpError("unknown modifier `" + name + "`");
    }
    const auto item = member_or<std::string>(op, "menu_item", "");
    std::optional<std::size_t> popup;
    if (op.contains("popup")) popup = member_or<std::size_t>(op, "popup", 0);
    when_navigated([=](bool) {
        HWND parent = parent_window();
        if (!parent || !IsWindow(parent)) return reply({{"error", "there is no window"}});
        if (!host_procedure)
            host_procedure = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watching_procedure)));
        if (!item.empty()) {
            HMENU bar = CreateMenu();
            HMENU submenu = CreatePopupMenu();
            AppendMenuW(submenu, MF_STRING, test_item_id, widen(item).c_str());
            AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), L"Test");
            SetMenu(parent, bar);
        }
        commands_seen.clear();
        Json out = raise_key(code, held, repeat, popup);
        drain([reply, out = std::move(out)]() mutable {
            out["commands"] = commands_seen;
            reply(std::move(out));
        });
    });
}

void op_quit(const Json&, Reply reply) {
    reply({{"quitting", true}});
    PostQuitMessage(0);
}

using Op = void (*)(const Json&, Reply);
const std::map<std::string, Op>& ops() {
    static const std::map<std::string, Op> table{
        {"scripts", op_scripts},
        {"request", op_request},
        {"post", op_post},
        {"pump", op_pump},
        {"runtime", op_runtime},
        {"close", op_close},
        {"navigate", op_navigate},
        {"process_failed", op_process_failed},
        {"new_window", op_new_window},
        {"permission", op_permission},
        {"download", op_download},
        {"context_menu", op_context_menu},
        {"popups", op_popups},
        {"popup_event", op_popup_event},
        {"dialogs", op_dialogs},
        {"quit", op_quit},
        {"key", op_key},
    };
    return table;
}

// Ops run one at a time, in the order they came.
std::deque<Json>& waiting() {
    static auto* queue = new std::deque<Json>();
    return *queue;
}
bool busy = false;

void run_next() {
    if (busy || waiting().empty()) return;
    busy = true;
    Json op = std::move(waiting().front());
    waiting().pop_front();
    auto answered = std::make_shared<bool>(false);
    Reply reply = [answered](Json out) {
        if (std::exchange(*answered, true)) return;
        send_line(out);
        busy = false;
        post(run_next);
    };
    try {
        std::string name =
            op.is_object() && op.contains("op") && op["op"].is_string() ? op["op"].get<std::string>() : "";
        auto found = ops().find(name);
        if (found == ops().end()) throw OpError(name.empty() ? "a line without an op" : "unknown op `" + name + "`");
        found->second(op, reply);
    } catch (const std::exception& error) {
        reply({{"error", error.what()}});
    }
}

DWORD WINAPI serve(void*) {
    std::string buffer;
    std::vector<char> chunk(1 << 16);
    for (;;) {
        int got = recv(control, chunk.data(), int(chunk.size()), 0);
        if (got <= 0) return 0;  // the test went away
        std::size_t scanned = buffer.size();
        buffer.append(chunk.data(), std::size_t(got));
        std::size_t start = 0;
        for (auto end = buffer.find('\n', scanned); end != std::string::npos; end = buffer.find('\n', start)) {
            Json op = Json::parse(buffer.begin() + std::ptrdiff_t(start), buffer.begin() + std::ptrdiff_t(end), nullptr,
                                  false);
            start = end + 1;
            if (op.is_discarded()) {
                send_line({{"error", "a line that is not JSON"}});
                continue;
            }
            post([op = std::move(op)]() mutable {
                waiting().push_back(std::move(op));
                run_next();
            });
        }
        buffer.erase(0, start);
    }
}

}  // namespace

void start_control_channel() {
    static bool started = false;
    if (std::exchange(started, true)) return;
    wchar_t port_text[16] = {};
    DWORD length = GetEnvironmentVariableW(L"VORNEX_TEST_RUNTIME_CONTROL", port_text, DWORD(std::size(port_text)));
    if (length == 0 || length >= std::size(port_text)) return;  // a manual run: no test to talk to
    unsigned long port = std::wcstoul(port_text, nullptr, 10);
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    control = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (control == INVALID_SOCKET || connect(control, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "webview2 stand-in: no control channel at 127.0.0.1:%lu\n", port);
        return;
    }
    BOOL no_delay = TRUE;
    setsockopt(control, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay), sizeof no_delay);
    HANDLE thread = CreateThread(nullptr, 0, serve, nullptr, 0, nullptr);
    if (thread) CloseHandle(thread);
}

}  // namespace vornex::standin
