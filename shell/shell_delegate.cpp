// What the shell does with the platform's reports: bridge requests go to the transports, window
// and web view happenings become the built-in events.
#include "shell/shell.hpp"

#include <algorithm>

#include "bridge/post_message.hpp"
#include "bridge/scheme_transport.hpp"
#include "events/emit.hpp"
#include "platform/main_thread.hpp"
#include "support/diagnostics.hpp"
#include "support/format.hpp"
#include "vornex/names.hpp"

namespace vornex {
namespace {

// The event name and payload of one drag report.
std::pair<std::string_view, Json> drag_event(const DragEvent& event) {
    Json position = to_json(event.position);
    switch (event.kind) {
        case DragKind::Enter:
            return {builtin_event::drag_enter, Json{{"paths", event.paths}, {"position", position}}};
        case DragKind::Over:
            return {builtin_event::drag_over, Json{{"position", position}}};
        case DragKind::Drop:
            return {builtin_event::drag_drop, Json{{"paths", event.paths}, {"position", position}}};
        case DragKind::Leave:
            break;
    }
    return {builtin_event::drag_leave, nullptr};
}

}  // namespace

// A window's own event reaches the listeners aimed at that window.
void Shell::emit_window_event(std::string_view window, std::string_view suffix, const Json& payload) {
    auto filter = EventFilter::window_event(std::string(window));
    emit(builtin_event::name(suffix), payload, &filter);
}

void Shell::on_scheme_request(std::string_view webview, SchemeRequest request, SchemeResponder respond) {
    VORNEX_ASSERT_MAIN_THREAD(platform_);
    scheme::serve(router_, webview, std::move(request), std::move(respond));
}

void Shell::on_post_message(std::string_view webview, std::string_view document_url, std::string message) {
    VORNEX_ASSERT_MAIN_THREAD(platform_);
    serve_post_message(router_, platform_, channel_data_, webview, document_url, message);
}

void Shell::drop_document_state(std::string_view webview) {
    listeners_.remove_webview(webview);
    channel_data_.drop_webview(webview);
    for (const auto& gone : documents_gone_) gone(webview);
}

void Shell::on_document_started(std::string_view webview, std::string_view url) {
    VORNEX_ASSERT_MAIN_THREAD(platform_);
    // A document whose URL does not parse is judged as having no origin of its own.
    auto parsed = url::parse(url);
    if (!windows_.begin_document(webview, parsed ? std::move(*parsed) : *url::parse("about:blank"))) return;
    drop_document_state(webview);
}

void Shell::on_renderer_gone(std::string_view webview) {
    VORNEX_ASSERT_MAIN_THREAD(platform_);
    auto spec = std::ranges::find(manifest_.windows, webview, &WindowSpec::label);
    if (spec == manifest_.windows.end()) return;
    // The dead page's state goes at once, so that nothing waits for it (a close veto of its
    // listeners included), and the web view starts over on its start URL.
    const auto start = start_url(*spec);
    if (!windows_.begin_document(webview, start)) return;
    drop_document_state(webview);
    if (auto loaded = platform_.navigate(webview, start); !loaded)
        diagnostic(fmt::format("{}: could not reload the page after its renderer ended: {}", names::shell_word,
                               loaded.error()));
}

void Shell::on_window_resized(std::string_view window, PixelSize size) {
    VORNEX_ASSERT_MAIN_THREAD(platform_);
    emit_window_event(window, builtin_event::resize, to_json(size));
}

void Shell::on_window_moved(std::string_view window, PixelPoint position) {
    VORNEX_ASSERT_MAIN_THREAD(platform_);
    emit_window_event(window, builtin_event::move, to_json(position));
}

bool Shell::on_close_requested(std::string_view window) {
    VORNEX_ASSERT_MAIN_THREAD(platform_);
    // Only a listener aimed at this very window keeps it open; one for any target does not.
    const auto event = builtin_event::name(builtin_event::close_requested);
    const bool vetoed = listeners_.has_window_listener(event, window);
    emit_window_event(window, builtin_event::close_requested, nullptr);
    return !vetoed;
}

void Shell::on_focus_changed(std::string_view window, bool focused) {
    VORNEX_ASSERT_MAIN_THREAD(platform_);
    emit_window_event(window, focused ? builtin_event::focus : builtin_event::blur, nullptr);
}

void Shell::on_scale_changed(std::string_view window, double scale_factor, PixelSize size) {
    VORNEX_ASSERT_MAIN_THREAD(platform_);
    emit_window_event(window, builtin_event::scale_change,
                      Json{{"scaleFactor", scale_factor}, {"size", to_json(size)}});
}

void Shell::on_theme_changed(std::string_view window, Theme theme) {
    VORNEX_ASSERT_MAIN_THREAD(platform_);
    emit_window_event(window, builtin_event::theme_changed, theme_name(theme));
}

void Shell::on_window_drag(std::string_view window, const DragEvent& event) {
    VORNEX_ASSERT_MAIN_THREAD(platform_);
    auto [suffix, payload] = drag_event(event);
    // A web view window's own drags reach listeners of its label in any labelled form.
    const bool webview_window = std::ranges::any_of(
        windows_.webviews(), [&](const WebviewEntry& e) { return e.label == window && e.window_label == window; });
    auto filter = webview_window ? EventFilter::aimed_at({ListenTarget::Kind::AnyLabel, std::string(window)})
                                 : EventFilter::window_event(std::string(window));
    emit(builtin_event::name(suffix), payload, &filter);
}

void Shell::on_webview_drag(std::string_view webview, const DragEvent& event) {
    VORNEX_ASSERT_MAIN_THREAD(platform_);
    auto [suffix, payload] = drag_event(event);
    auto filter = EventFilter::webview_event(std::string(webview));
    emit(builtin_event::name(suffix), payload, &filter);
}

void Shell::on_menu_item_activated(std::string_view item_id) {
    VORNEX_ASSERT_MAIN_THREAD(platform_);
    if (menu_activation_) menu_activation_(item_id);
}

void Shell::on_page_console(std::string_view /*webview*/, std::string_view document_url, std::string_view message) {
    if (!development_) return;
    if (auto line = console_line(document_url, message)) development_->terminal(std::move(*line));
}

}  // namespace vornex
