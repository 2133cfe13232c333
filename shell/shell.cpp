#include "shell/shell.hpp"

#include <algorithm>
#include <cstdio>

#include "access/replies.hpp"
#include "bridge/page_script.hpp"
#include "events/emit.hpp"
#include "vornex/names.hpp"

namespace vornex {
namespace {

// The proxy a window names, as the web view takes it.
std::optional<ProxyServer> proxy_server(const WindowSpec& spec) {
    if (!spec.proxy_url || !spec.proxy_url->host) return std::nullopt;
    const url::Url& proxy = *spec.proxy_url;
    return ProxyServer{proxy.scheme == "socks5" ? ProxyServer::Kind::Socks5 : ProxyServer::Kind::Http,
                       proxy.host->serialized, proxy.port ? proxy.port : url::default_port(proxy.scheme)};
}

url::Url asset_origin(bool https) {
    return *url::parse(std::string(https ? "https://" : "http://") + std::string(names::asset_host) + "/");
}

}  // namespace

Shell::Shell(AppManifest manifest, Platform& platform, InvokeKey key)
    : manifest_(std::move(manifest)),
      platform_(platform),
      key_(std::move(key)),
      origins_(manifest_.build.frontend.url),
      access_(manifest_.access),
      workers_(4) {}

Shell::~Shell() = default;

void Shell::register_namespace(std::string name, std::shared_ptr<CommandNamespace> handler) {
    namespaces_.emplace_back(std::move(name), std::move(handler));
}

CommandNamespace* Shell::find_namespace(std::string_view name) const {
    for (const auto& [n, handler] : namespaces_)
        if (n == name) return handler.get();
    return nullptr;
}

std::vector<std::string> Shell::window_labels() const {
    std::lock_guard guard(registry_lock_);
    return windows_;
}

std::vector<WebviewEntry> Shell::webviews() const {
    std::lock_guard guard(registry_lock_);
    return webviews_;
}

bool Shell::has_window(std::string_view label) const {
    std::lock_guard guard(registry_lock_);
    return std::ranges::find(windows_, label) != windows_.end();
}

std::optional<std::string> Shell::window_of(std::string_view webview) const {
    std::lock_guard guard(registry_lock_);
    for (const auto& entry : webviews_)
        if (entry.label == webview) return entry.window_label;
    return std::nullopt;
}

url::Url Shell::start_url(const WindowSpec& spec) const {
    if (const auto* external = std::get_if<ExternalUrl>(&spec.url)) return external->url;
    if (const auto* custom = std::get_if<CustomSchemeUrl>(&spec.url)) return custom->url;
    const auto& path = std::get<AppPath>(spec.url).path;
    url::Url base = manifest_.build.frontend.url ? *manifest_.build.frontend.url : asset_origin(spec.use_https_scheme);
    // The application's entry document is the base itself: `index.html` is never appended.
    if (path == "index.html") return base;
    auto resolved = url::parse(path, &base);
    return resolved ? *resolved : base;
}

WebviewSetup Shell::webview_setup(const WindowSpec& spec) const {
    WebviewSetup setup;
    setup.label = spec.label;
    setup.window_label = spec.label;
    setup.start_url = start_url(spec);
    setup.data_directory = spec.data_directory;
    setup.app_identifier = manifest_.identifier;
    setup.browser_args = spec.additional_browser_args;
    setup.proxy = proxy_server(spec);
    setup.zoom_hotkeys = spec.zoom_hotkeys_enabled;
    setup.javascript = !spec.javascript_disabled;
    setup.devtools = false;
    setup.incognito = spec.incognito;
    setup.drag_drop = spec.drag_drop_enabled;
    setup.user_agent = spec.user_agent;
    setup.page_scripts = page_scripts(setup.label);
    return setup;
}

std::vector<std::string> Shell::page_scripts(std::string_view webview) const {
    // A window's web view carries the window's label.
    auto spec = std::ranges::find(manifest_.windows, webview, &WindowSpec::label);
    if (spec == manifest_.windows.end()) return {};
    PageScriptInputs inputs;
    inputs.os_name = platform_.os_name();
    inputs.path_style = platform_.path_style();
    inputs.glue = platform_.webview_glue();
    inputs.invoke_key = key_.text();
    inputs.freeze_prototype = manifest_.security.freeze_prototype;
    inputs.use_https_scheme = spec->use_https_scheme;
    inputs.window_label = spec->label;
    inputs.webview_label = webview;
    for (const auto& [name, handler] : namespaces_) inputs.namespaces.emplace_back(name, handler->page_script());
    return render_page_scripts(inputs);
}

WindowResult<void> Shell::create_windows() {
    for (const auto& spec : manifest_.windows) {
        if (!spec.create) continue;
        auto setup = webview_setup(spec);
        if (auto created = platform_.create_window(window_setup(spec), setup, manifest_.default_window_icon); !created)
            return created;
        {
            std::lock_guard guard(registry_lock_);
            windows_.push_back(spec.label);
            webviews_.push_back({setup.label, spec.label});
            window_tables_.insert_or_assign(spec.label, std::make_shared<ResourceTable>());
            webview_tables_.insert_or_assign(setup.label, std::make_shared<ResourceTable>());
        }
        emit_event(*this, builtin_event::name(builtin_event::window_created), Json{{"label", spec.label}});
        emit_event(*this, builtin_event::name(builtin_event::webview_created), Json{{"label", setup.label}});
    }
    return {};
}

void Shell::invoke(std::string_view webview, BridgeRequest request, std::function<void(Reply)> reply) {
    if (!key_.matches(request.invoke_key)) {
        std::fputs("vornex: dropped a call that arrived with a wrong invoke key\n", stderr);
        return;
    }
    dispatch(webview, std::move(request), std::move(reply));
}

void Shell::dispatch(std::string_view webview, BridgeRequest request, std::function<void(Reply)> reply) {
    const auto split = split_command(request.command);
    const bool checked = split.namespaced || access_.app_manifest();
    std::vector<CommandGrant> grants;
    if (checked && request.command != names::channel_fetch_command) {
        auto origin = origins_.classify(request.page_url);
        auto window_label = [&] { return window_of(webview).value_or(std::string()); };
        auto found = access_.lookup(request.command, window_label, webview, origin);
        if (!found) return reply(fail(replies::not_allowed(request.command)));
        grants = std::move(*found);
    }
    if (!split.namespaced) return reply(fail(replies::command_not_found(request.command)));

    auto* handler = find_namespace(split.ns);
    if (!handler) return reply(fail(replies::namespace_not_found(split.ns)));

    Invocation call{*this,
                    request.command,
                    std::string(split.word),
                    std::string(webview),
                    window_of(webview).value_or(std::string()),
                    std::move(request.body),
                    std::move(request.headers),
                    std::move(grants),
                    Responder(std::move(reply))};
    if (!handler->handle(call)) call.respond(fail(replies::command_not_found(call.word)));
}

std::shared_ptr<ResourceTable> Shell::webview_resources(std::string_view webview) const {
    std::lock_guard guard(registry_lock_);
    auto it = webview_tables_.find(webview);
    return it != webview_tables_.end() ? it->second : std::make_shared<ResourceTable>();
}

std::shared_ptr<ResourceTable> Shell::window_resources(std::string_view window) const {
    std::lock_guard guard(registry_lock_);
    auto it = window_tables_.find(window);
    return it != window_tables_.end() ? it->second : std::make_shared<ResourceTable>();
}

void Shell::on_window_destroyed(std::string_view window) {
    bool last = false;
    std::vector<std::string> gone_webviews;
    // Released after the registry lock: the objects' destructors may call back into the shell.
    std::vector<std::shared_ptr<ResourceTable>> released_tables;
    {
        std::lock_guard guard(registry_lock_);
        std::erase(windows_, window);
        for (const auto& entry : webviews_)
            if (entry.window_label == window) gone_webviews.push_back(entry.label);
        if (auto table = window_tables_.find(window); table != window_tables_.end()) {
            released_tables.push_back(std::move(table->second));
            window_tables_.erase(table);
        }
        for (const auto& webview : gone_webviews) {
            if (auto table = webview_tables_.find(webview); table != webview_tables_.end()) {
                released_tables.push_back(std::move(table->second));
                webview_tables_.erase(table);
            }
        }
        std::erase_if(webviews_, [&](const WebviewEntry& e) { return e.window_label == window; });
        last = windows_.empty();
    }
    // A gone page can hear nothing; its listeners go with it.
    for (const auto& webview : gone_webviews) listeners_.remove_webview(webview);
    auto filter = EventFilter::window_event(std::string(window));
    emit_event(*this, builtin_event::name(builtin_event::destroyed), nullptr, &filter);
    if (last) platform_.exit(0);
}

}  // namespace vornex
