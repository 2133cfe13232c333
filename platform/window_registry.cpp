/*
 * Keeps the open windows, their web views, current documents and resource tables in step under one
 * mutex. `add_window` fills the lists and maps together, `begin_document` replaces a web view's
 * document on each commit, and `remove_window` takes out what belongs to the window. Lookups
 * return copies or shared pointers, so callers never hold a reference into the guarded containers
 * and an answer may be out of date once it is returned.
 */
#include "platform/window_registry.hpp"

#include <algorithm>

namespace vornex {

std::vector<std::string> WindowRegistry::window_labels() const {
    std::lock_guard guard(lock_);
    return windows_;
}

std::vector<WebviewEntry> WindowRegistry::webviews() const {
    std::lock_guard guard(lock_);
    return webviews_;
}

std::vector<std::string> WindowRegistry::webview_labels() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> labels;
    labels.reserve(webviews_.size());
    for (const auto& entry : webviews_) labels.push_back(entry.label);
    return labels;
}

bool WindowRegistry::has_window(std::string_view label) const {
    std::lock_guard guard(lock_);
    return std::ranges::find(windows_, label) != windows_.end();
}

std::optional<std::string> WindowRegistry::window_of(std::string_view webview) const {
    std::lock_guard guard(lock_);
    for (const auto& entry : webviews_)
        if (entry.label == webview) return entry.window_label;
    return std::nullopt;
}

std::expected<std::string, std::string> WindowRegistry::find_window(std::string_view label) const {
    // `has_window` takes the lock itself; the mutex is not recursive, so this method must not hold
    // it here.
    if (!has_window(label)) return std::unexpected(std::string(window_not_found));
    return std::string(label);
}

std::expected<std::string, std::string> WindowRegistry::find_webview(std::string_view label) const {
    if (!window_of(label)) return std::unexpected(std::string(webview_not_found));
    return std::string(label);
}

// A caller that fetched the table before `remove_window` shares ownership, so the table's objects
// live until that caller lets go as well.
std::shared_ptr<ResourceTable> WindowRegistry::webview_resources(std::string_view webview) const {
    std::lock_guard guard(lock_);
    auto it = webview_tables_.find(webview);
    return it != webview_tables_.end() ? it->second : std::make_shared<ResourceTable>();
}

std::shared_ptr<ResourceTable> WindowRegistry::window_resources(std::string_view window) const {
    std::lock_guard guard(lock_);
    auto it = window_tables_.find(window);
    return it != window_tables_.end() ? it->second : std::make_shared<ResourceTable>();
}

void WindowRegistry::add_window(const std::string& window, const std::string& webview, const url::Url& start_url) {
    std::lock_guard guard(lock_);
    windows_.push_back(window);
    webviews_.push_back({webview, window});
    // The counter is shared by the whole registry: two windows get documents 1 and 2, and a reload
    // of the first then gets 3.
    documents_.insert_or_assign(webview, Document{++last_document_, start_url});
    window_tables_.insert_or_assign(window, std::make_shared<ResourceTable>());
    webview_tables_.insert_or_assign(webview, std::make_shared<ResourceTable>());
}

std::optional<WindowRegistry::Caller> WindowRegistry::caller(std::string_view webview) const {
    std::lock_guard guard(lock_);
    // Window and document are read under one lock, so a navigation or a close cannot fall between
    // them and pair a window with another moment's document. Numbers start at 1, which leaves 0 to
    // mean no document.
    auto entry = std::ranges::find(webviews_, webview, &WebviewEntry::label);
    if (entry == webviews_.end()) return std::nullopt;
    auto document = documents_.find(webview);
    return Caller{entry->window_label, document == documents_.end() ? 0 : document->second.id};
}

std::optional<Document> WindowRegistry::document(std::string_view webview) const {
    std::lock_guard guard(lock_);
    auto it = documents_.find(webview);
    if (it == documents_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::uint64_t> WindowRegistry::begin_document(std::string_view webview, url::Url url) {
    std::lock_guard guard(lock_);
    auto it = documents_.find(webview);
    // An unknown web view uses up no number and gains no entry, so a commit arriving after the
    // close cannot bring it back.
    if (it == documents_.end()) return std::nullopt;
    it->second = Document{++last_document_, std::move(url)};
    return it->second.id;
}

WindowRegistry::Closed WindowRegistry::remove_window(std::string_view window) {
    // Released after the lock: the objects' destructors may call back into the registry.
    std::vector<std::shared_ptr<ResourceTable>> released_tables;
    Closed closed;
    std::lock_guard guard(lock_);
    std::erase(windows_, window);
    // The labels are copied before the entries are erased below; they are the keys for finding the
    // tables and documents, and the caller gets them too.
    for (const auto& entry : webviews_)
        if (entry.window_label == window) closed.webviews.push_back(entry.label);
    if (auto table = window_tables_.find(window); table != window_tables_.end()) {
        released_tables.push_back(std::move(table->second));
        window_tables_.erase(table);
    }
    for (const auto& webview : closed.webviews) {
        if (auto table = webview_tables_.find(webview); table != webview_tables_.end()) {
            released_tables.push_back(std::move(table->second));
            webview_tables_.erase(table);
        }
        if (auto document = documents_.find(webview); document != documents_.end()) documents_.erase(document);
    }
    std::erase_if(webviews_, [&](const WebviewEntry& e) { return e.window_label == window; });
    closed.last = windows_.empty();
    return closed;
}

}  // namespace vornex
