#include "access/authorisation.hpp"

#include <algorithm>

namespace vornex {

CommandSplit split_command(std::string_view command) {
    constexpr std::string_view prefix = "plugin:";
    if (!command.starts_with(prefix)) return {};
    auto rest = command.substr(prefix.size());
    CommandSplit split{true, rest, {}};
    auto bar = rest.find('|');
    if (bar == std::string_view::npos) return split;
    split.ns = rest.substr(0, bar);
    auto after = rest.substr(bar + 1);
    split.word = after.substr(0, after.find('|'));
    return split;
}

// Test 1: an asset page, at exactly one of the origins that the web views serve the assets at (the
// port is never the scheme's default, so an absent port on both sides is the default port).
bool OriginClassifier::is_asset_page(const url::Url& page) const {
    return page.host && std::ranges::any_of(asset_origins_, [&](const url::Url& asset) {
               return page.scheme == asset.scheme && page.host == asset.host && page.port == asset.port;
           });
}

// Test 2: same scheme, host and effective port as the application base URL. `port` never holds
// the scheme's default, so comparing it compares effective ports.
bool OriginClassifier::has_app_origin(const url::Url& page) const {
    if (app_base_) {
        return page.scheme == app_base_->scheme && page.host == app_base_->host && page.port == app_base_->port &&
               page.host.has_value();
    }
    // Without a frontend URL the asset origin is the base.
    return is_asset_page(page);
}

// Test 3: the host's first label names a scheme handler that the application registered.
bool OriginClassifier::is_registered_scheme_host(const url::Url& page) const {
    if (page.scheme != "http" && page.scheme != "https") return false;
    if (!page.host || page.host->kind != url::HostKind::Domain) return false;
    const auto& name = page.host->serialized;
    auto dot = name.find('.');
    if (dot == std::string::npos) return false;
    std::lock_guard guard(schemes_lock_);
    return app_schemes_.contains(std::string_view(name).substr(0, dot));
}

CallOrigin OriginClassifier::classify(const url::Url& page) const {
    if (is_asset_page(page) || has_app_origin(page) || is_registered_scheme_host(page)) return {true, {}};
    return {false, page.href()};
}

void OriginClassifier::register_app_scheme(std::string name) {
    std::lock_guard guard(schemes_lock_);
    app_schemes_.insert(std::move(name));
}

std::string_view describe(RefusalReason reason) {
    switch (reason) {
        case RefusalReason::OriginNotLocal:
            return "origin not local";
        case RefusalReason::KeyNotGranted:
            return "key not granted";
        case RefusalReason::WindowNotGranted:
            return "window not granted";
        case RefusalReason::Denied:
            return "key denied";
    }
    return "refused";
}

namespace {

bool context_matches(const GrantContext& context, const CallOrigin& origin) {
    // Remote grants need a URL pattern matcher that this build does not carry: they match no page.
    return !context.remote && origin.local;
}

bool labels_match(const CommandGrant& grant, std::string_view window, std::string_view webview) {
    for (const auto& p : grant.webviews)
        if (p.matches(webview)) return true;
    for (const auto& p : grant.windows)
        if (p.matches(window)) return true;
    return false;
}

}  // namespace

std::expected<std::vector<CommandGrant>, RefusalReason> AccessControl::lookup(
    std::string_view key, const std::function<std::string()>& window_label, std::string_view webview_label,
    const CallOrigin& origin) const {
    std::lock_guard guard(lock_);
    if (auto denied = table_.denied.find(key); denied != table_.denied.end()) {
        for (const auto& grant : denied->second)
            if (context_matches(grant.context, origin)) return std::unexpected(RefusalReason::Denied);
    }
    auto allowed = table_.allowed.find(key);
    if (allowed == table_.allowed.end()) return std::unexpected(RefusalReason::KeyNotGranted);
    const std::string window = window_label();
    std::vector<CommandGrant> kept;
    bool context_matched = false;
    for (const auto& grant : allowed->second) {
        if (!context_matches(grant.context, origin)) continue;
        context_matched = true;
        if (labels_match(grant, window, webview_label)) kept.push_back(grant);
    }
    if (!kept.empty()) return kept;
    // A remote page fails on its origin even where the labels would not have matched either:
    // moving the page to the application's origin is the first thing to fix.
    if (!context_matched)
        return std::unexpected(origin.local ? RefusalReason::KeyNotGranted : RefusalReason::OriginNotLocal);
    return std::unexpected(RefusalReason::WindowNotGranted);
}

bool AccessControl::app_manifest() const {
    std::lock_guard guard(lock_);
    return table_.app_manifest;
}

}  // namespace vornex
