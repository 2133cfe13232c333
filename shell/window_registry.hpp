#pragma once
// The open windows and web views, and the resource tables that live as long as they do: one per
// web view, one per window, one for the application. Any thread.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/resource_table.hpp"

namespace vornex {

struct WebviewEntry {
    std::string label;
    std::string window_label;
    bool operator==(const WebviewEntry&) const = default;
};

class WindowRegistry {
public:
    std::vector<std::string> window_labels() const;
    std::vector<WebviewEntry> webviews() const;
    std::vector<std::string> webview_labels() const;
    bool has_window(std::string_view label) const;
    std::optional<std::string> window_of(std::string_view webview) const;

    // A label the registry does not know (any more) gets an empty table that lives only while the
    // caller holds it.
    std::shared_ptr<ResourceTable> webview_resources(std::string_view webview) const;
    std::shared_ptr<ResourceTable> window_resources(std::string_view window) const;
    ResourceTable& app_resources() { return app_resources_; }

    // A window was created with its web view.
    void add_window(const std::string& window, const std::string& webview);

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
    std::map<std::string, std::shared_ptr<ResourceTable>, std::less<>> webview_tables_;
    std::map<std::string, std::shared_ptr<ResourceTable>, std::less<>> window_tables_;
    ResourceTable app_resources_;
};

}  // namespace vornex
