#pragma once
// Call authorisation: the command split, the classification of the sending page, and the
// allow-list lookup. Decides before any handler code runs.
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/permissions.hpp"
#include "support/url/url.hpp"

namespace vornex {

struct CommandSplit {
    bool namespaced = false;  // begins with "plugin:"
    std::string_view ns;      // text before the first '|', or the whole remainder
    std::string_view word;    // between the first and second '|'; empty without a '|'
};
CommandSplit split_command(std::string_view command);

struct CallOrigin {
    bool local = false;
    std::string remote_url;  // the page URL as received, for a remote origin
    bool operator==(const CallOrigin&) const = default;
};

// Classifies the sending page: local when it is an asset page, has the application's origin, or
// is served by a scheme the application registered itself.
class OriginClassifier {
public:
    // `app_base` is the frontend location when that is a URL; nothing means the asset origin.
    // `asset_origins` are the origins at which the web views really serve the shell's assets: a
    // page is an asset page only at one of them, with the same scheme, host and port.
    OriginClassifier(std::optional<url::Url> app_base, std::vector<url::Url> asset_origins)
        : app_base_(std::move(app_base)), asset_origins_(std::move(asset_origins)) {}

    CallOrigin classify(const url::Url& page) const;

    // The application's own scheme handlers (none in this build).
    void register_app_scheme(std::string name);

private:
    bool is_asset_page(const url::Url& page) const;
    bool has_app_origin(const url::Url& page) const;
    bool is_registered_scheme_host(const url::Url& page) const;

    std::optional<url::Url> app_base_;
    std::vector<url::Url> asset_origins_;
    mutable std::mutex schemes_lock_;
    std::set<std::string, std::less<>> app_schemes_;
};

// Why the allow-list refused a call. The page only ever hears the one refusal reply; the reason
// is for the developer's terminal.
enum class RefusalReason {
    OriginNotLocal,    // no grant covers a page of that origin (only local pages hold grants)
    KeyNotGranted,     // the allow-list does not hold the key
    WindowNotGranted,  // the key's grants name other windows and web views than the caller's
    Denied,            // the deny table holds the key for pages like the caller
};
std::string_view describe(RefusalReason reason);

// The allow-list decision. The table never changes after start-up; the lock keeps the lookup
// order that the window layer expects (access control first, then the window's label).
class AccessControl {
public:
    explicit AccessControl(AccessTable table) : table_(std::move(table)) {}

    // The grants that let this call run, or why there are none. `window_label` is read under the
    // lock.
    std::expected<std::vector<CommandGrant>, RefusalReason> lookup(std::string_view key,
                                                                   const std::function<std::string()>& window_label,
                                                                   std::string_view webview_label,
                                                                   const CallOrigin& origin) const;
    bool app_manifest() const;

private:
    mutable std::mutex lock_;
    AccessTable table_;
};

}  // namespace vornex
