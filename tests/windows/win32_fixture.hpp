#pragma once
// A Win32 platform with real windows and a web view host that shows nothing, and a delegate that
// records what the platform reports.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backends/win32/win32_platform.hpp"
#include "manifest/app_manifest.hpp"

namespace vornex::win32::testing {

// Labels arrive as string views, so they are copied into strings that outlive the callback. Events
// without a vector are dropped, and a scheme request gets no answer.
struct RecordingDelegate : PlatformDelegate {
    std::vector<std::pair<std::string, PixelSize>> resized;
    std::vector<std::string> close_requests;
    std::vector<std::string> destroyed;
    std::vector<std::pair<std::string, double>> scale_changes;
    std::vector<std::string> activated_items;
    std::vector<std::pair<std::string, DragEvent>> drags;
    std::vector<std::pair<std::string, DragEvent>> webview_drags;
    bool allow_close = true;

    void on_scheme_request(std::string_view, SchemeRequest, SchemeResponder) override {}
    void on_post_message(std::string_view, std::string_view, std::string) override {}
    void on_document_started(std::string_view, std::string_view) override {}
    void on_renderer_gone(std::string_view) override {}
    void on_window_resized(std::string_view window, PixelSize size) override {
        resized.emplace_back(std::string(window), size);
    }
    void on_window_moved(std::string_view, PixelPoint) override {}
    bool on_close_requested(std::string_view window) override {
        close_requests.emplace_back(window);
        return allow_close;
    }
    void on_window_destroyed(std::string_view window) override { destroyed.emplace_back(window); }
    void on_focus_changed(std::string_view, bool) override {}
    void on_scale_changed(std::string_view window, double scale, PixelSize) override {
        scale_changes.emplace_back(std::string(window), scale);
    }
    void on_theme_changed(std::string_view, Theme) override {}
    void on_window_drag(std::string_view window, const DragEvent& event) override {
        drags.emplace_back(std::string(window), event);
    }
    void on_webview_drag(std::string_view webview, const DragEvent& event) override {
        webview_drags.emplace_back(std::string(webview), event);
    }
    void on_menu_item_activated(std::string_view item_id) override { activated_items.emplace_back(item_id); }
};

struct BlankWebview : WebviewHost {
    WindowResult<void> attach(HWND) override { return {}; }
    void set_bounds(const RECT&) override {}
    WindowResult<void> evaluate_script(std::string) override { return {}; }
    WindowResult<void> navigate(const url::Url&) override { return {}; }
};

inline WebviewFactory blank_webviews() {
    return [](const WebviewSetup&, Win32Platform&) -> WindowResult<std::unique_ptr<WebviewHost>> {
        return std::make_unique<BlankWebview>();
    };
}

// The manifest's `main` window, as the program creates it.
inline WindowSpec main_window_spec() {
    // `at` throws when the manifest has no window, which fails the test instead of reading past
    // the end.
    return build_app_manifest(EmbeddedAssets{}).windows.at(0);
}

// Runs the messages already queued (and those they cause) without waiting.
inline void pump_messages() {
    MSG message;
    // Three rounds with a 10 ms sleep after each also pick up messages that arrive a little late;
    // a call therefore takes at least about 30 ms.
    for (int round = 0; round < 3; ++round) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
}

class Win32Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform.create_event_loop(delegate)); }

    // The web view takes the window's label, so one name finds both. Messages are pumped before
    // returning, even after a failure, so reports caused by the creation are already recorded.
    WindowResult<void> create_main(const WindowSpec& spec = main_window_spec()) {
        WebviewSetup setup;
        setup.label = spec.label;
        setup.window_label = spec.label;
        auto created = platform.create_window(window_setup(spec), setup, RgbaImage{});
        pump_messages();
        return created;
    }
    HWND hwnd(std::string_view label = "main") {
        auto* w = platform.find_window(label);
        return w ? w->hwnd : nullptr;
    }

    // Declared before the platform so that it is destroyed after it: the platform can still report
    // to the delegate while it goes away.
    RecordingDelegate delegate;
    Win32Platform platform{blank_webviews()};
};

}  // namespace vornex::win32::testing
