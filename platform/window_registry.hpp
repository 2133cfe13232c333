#pragma once
// The open windows and web views, and the resource tables that live as long as they do: one per
// web view, one per window, one for the application. Any thread.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resource_table.hpp"
#include "support/url/url.hpp"

namespace vornex {

// What a command answers when the window or web view it names is not open.
inline constexpr std::string_view window_not_found = "window not found";
inline constexpr std::string_view webview_not_found = "webview not found";

struct WebviewEntry {
    std::string label;
    std::string window_label;
    bool operator==(const WebviewEntry&) const = default;
};

// The document a web view shows: the shell's number for it, never reused in the process, and the
// URL it committed with. What a page was given (listeners, channels, parked data, replies) belongs
// to the document that asked, and goes with it.
struct Document {
    std::uint64_t id = 0;
    url::Url url;
};

// Told that the document of a web view has gone.
using DocumentGone = std::function<void(std::string_view webview)>;

class WindowRegistry {
public:
    std::vector<std::string> window_labels() const;
    std::vector<WebviewEntry> webviews() const;
    std::vector<std::string> webview_labels() const;
    bool has_window(std::string_view label) const;
    std::optional<std::string> window_of(std::string_view webview) const;
    // `label` when that window (web view) is open, else the failure `window_not_found`
    // (`webview_not_found`).
    std::expected<std::string, std::string> find_window(std::string_view label) const;
    std::expected<std::string, std::string> find_webview(std::string_view label) const;

    // A label the registry does not know (any more) gets an empty table that lives only while the
    // caller holds it.
    std::shared_ptr<ResourceTable> webview_resources(std::string_view webview) const;
    std::shared_ptr<ResourceTable> window_resources(std::string_view window) const;
    ResourceTable& app_resources() { return app_resources_; }

    // A window was created with its web view, which starts on `start_url`.
    void add_window(const std::string& window, const std::string& webview, const url::Url& start_url);

    // What a call needs to know of the web view that sent it, read at once: its window and its
    // current document. None for an unknown web view.
    struct Caller {
        std::string window;
        std::uint64_t document = 0;
    };
    std::optional<Caller> caller(std::string_view webview) const;

    // The current document of `webview`; none for an unknown web view.
    std::optional<Document> document(std::string_view webview) const;
    // A new document committed in `webview` (a navigation, a reload, a restart after its renderer
    // died); answers its number, or none for an unknown web view.
    std::optional<std::uint64_t> begin_document(std::string_view webview, url::Url url);

    struct Closed {
        std::vector<std::string> webviews;  // the web views that went with the window
        bool last = false;                  // no window is left
    };
    // Forgets the window, its web views and their tables.
    Closed remove_window(std::string_view window);

private:
    mutable std::mutex lock_;
    std::vector<std::string> windows_;
    std::vector<WebviewEntry> webviews_;
    std::map<std::string, Document, std::less<>> documents_;
    std::uint64_t last_document_ = 0;
    std::map<std::string, std::shared_ptr<ResourceTable>, std::less<>> webview_tables_;
    std::map<std::string, std::shared_ptr<ResourceTable>, std::less<>> window_tables_;
    ResourceTable app_resources_;
};

}  // namespace vornex
