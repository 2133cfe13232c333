/*
 * Joins the manifest, platform, router and window registry into one application. `create_windows`
 * turns each window spec into a web view setup, has the platform create the window, then registers
 * and announces it; `on_window_destroyed` takes it out again and asks the platform to exit after
 * the last one. The setup's page scripts are gathered from the router's namespaces, so namespaces
 * must be registered, and development mode turned on, before windows are created.
 */
#include "shell/shell.hpp"

#include <algorithm>

#include "bridge/page_script.hpp"
#include "events/emit.hpp"
#include "platform/main_thread.hpp"
#include "vornex/names.hpp"
#include "vornex/page_scripts.hpp"

namespace vornex {
namespace {

// The proxy a window names, as the web view takes it.
std::optional<ProxyServer> proxy_server(const WindowSpec& spec) {
    // A proxy URL without a host names no server to connect to, so it counts as no proxy.
    if (!spec.proxy_url || !spec.proxy_url->host) return std::nullopt;
    const url::Url& proxy = *spec.proxy_url;
    // Every scheme but `socks5` is treated as an HTTP proxy, and a missing port falls back to the
    // scheme's default.
    return ProxyServer{proxy.scheme == "socks5" ? ProxyServer::Kind::Socks5 : ProxyServer::Kind::Http,
                       proxy.host->serialized, proxy.port ? proxy.port : url::default_port(proxy.scheme)};
}

url::Url asset_origin(bool https) {
    return *url::parse(std::string(https ? "https://" : "http://") + std::string(names::asset_host) + "/");
}

// The origins at which the platform's web views serve the shell's assets: the asset host with the
// scheme each window asks for where schemes are served at a localhost subdomain, the asset scheme
// itself where they are schemes of their own.
std::vector<url::Url> served_asset_origins(const AppManifest& manifest, const Platform& platform) {
    if (platform.webview_glue().scheme_urls == SchemeUrlForm::SchemeOfItsOwn)
        return {*url::parse(std::string(names::asset_scheme) + "://localhost/")};
    std::vector<url::Url> origins;
    // Each scheme is listed at most once, and only if some window asks for it: three windows
    // without HTTPS give one origin, a mix gives two. Windows marked not to be created count too.
    for (bool https : {false, true}) {
        if (std::ranges::any_of(manifest.windows, [&](const WindowSpec& w) { return w.use_https_scheme == https; }))
            origins.push_back(asset_origin(https));
    }
    return origins;
}

}  // namespace

// The router's arguments read `manifest_`, as the parameter has been moved from; `manifest_` must
// therefore be declared ahead of `router_`.
Shell::Shell(AppManifest manifest, Platform& platform, InvokeKey key)
    : manifest_(std::move(manifest)),
      platform_(platform),
      router_(std::move(key), manifest_.build.frontend.url, served_asset_origins(manifest_, platform), manifest_.access,
              windows_, workers_, platform),
      workers_(4) {}

Shell::~Shell() = default;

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

void Shell::enable_development(DevelopmentMode mode) {
    development_ = std::move(mode);
    const std::string app_origin =
        manifest_.build.frontend.url ? manifest_.build.frontend.url->origin() : asset_origin(false).origin();
    // The observer captures its own copies of the terminal function and origin, so it does not
    // reach back into the shell.
    router_.observe_refusals([terminal = development_->terminal, app_origin](const RefusedCall& call) {
        terminal(refusal_line(call, app_origin));
    });
}

WebviewSetup Shell::webview_setup(const WindowSpec& spec) const {
    WebviewSetup setup;
    setup.label = spec.label;
    setup.window_label = spec.label;
    setup.start_url = start_url(spec);
    setup.data_directory = spec.data_directory;
    setup.app_identifier = manifest_.identifier;
    setup.app_name = manifest_.product_name.value_or(spec.title);
    setup.browser_args = spec.additional_browser_args;
    setup.proxy = proxy_server(spec);
    setup.zoom_hotkeys = spec.zoom_hotkeys_enabled;
    setup.javascript = !spec.javascript_disabled;
    // Only the dev flavour's manifest asks for developer tools.
    setup.devtools = spec.devtools.value_or(false);
    // Both flags follow `development_` as it stands now; turning the mode on later does not change
    // a setup already handed out.
    setup.developer_keys = development_.has_value();
    setup.page_console = development_.has_value();
    setup.incognito = spec.incognito;
    setup.drag_drop = spec.drag_drop_enabled;
    setup.user_agent = spec.user_agent;
    setup.background_color = spec.background_color;
    setup.page_scripts = page_scripts(setup.label);
    setup.host_world_script = host_world_script(platform_.webview_glue().host_line);
    return setup;
}

std::vector<std::string> Shell::page_scripts(std::string_view webview) const {
    // A window's web view carries the window's label.
    auto spec = std::ranges::find(manifest_.windows, webview, &WindowSpec::label);
    // A label the manifest does not hold gets no scripts at all, not a default set.
    if (spec == manifest_.windows.end()) return {};
    PageScriptInputs inputs;
    inputs.os_name = platform_.os_name();
    inputs.glue = platform_.webview_glue();
    inputs.invoke_key = router_.invoke_key().text();
    inputs.freeze_prototype = manifest_.security.freeze_prototype;
    inputs.use_https_scheme = spec->use_https_scheme;
    inputs.window_label = spec->label;
    inputs.webview_label = webview;
    for (const auto& [name, handler] : router_.namespaces())
        inputs.namespaces.emplace_back(name, handler->page_script());
    auto scripts = render_page_scripts(inputs);
    if (development_) scripts.emplace_back(page_scripts::page_console);
    return scripts;
}

WindowResult<void> Shell::create_windows() {
    for (const auto& spec : manifest_.windows) {
        if (!spec.create) continue;
        auto setup = webview_setup(spec);
        // The first failure stops the loop; windows created before it stay registered.
        if (auto created = platform_.create_window(window_setup(spec), setup, manifest_.default_window_icon); !created)
            return created;
        // Registered only once the platform has made it, and before the events, so the new web
        // view is among the labels they are sent to. The registry records the same start URL the
        // platform was given.
        windows_.add_window(spec.label, setup.label, setup.start_url);
        emit(builtin_event::name(builtin_event::window_created), Json{{"label", spec.label}});
        emit(builtin_event::name(builtin_event::webview_created), Json{{"label", setup.label}});
    }
    return {};
}

void Shell::emit(std::string_view event, const Json& payload, const EventFilter* filter) {
    // The labels are a copy, so the registry's lock is not held while the event is delivered.
    emit_event(listeners_, windows_.webview_labels(), platform_, event, payload, filter);
}

void Shell::on_window_destroyed(std::string_view window) {
    VORNEX_ASSERT_MAIN_THREAD(platform_);
    // Removed first, so the `destroyed` event below goes only to web views that remain, and
    // `closed.last` already discounts this window.
    auto closed = windows_.remove_window(window);
    // A gone page can hear nothing; its listeners go with it.
    for (const auto& webview : closed.webviews) drop_document_state(webview);
    auto filter = EventFilter::window_event(std::string(window));
    emit(builtin_event::name(builtin_event::destroyed), nullptr, &filter);
    // Comes last, so the event is emitted before the platform is asked to exit.
    if (closed.last) platform_.exit(0);
}

}  // namespace vornex
