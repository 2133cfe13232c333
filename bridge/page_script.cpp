#include "bridge/page_script.hpp"

#include <stdexcept>

#include "bridge/json_text.hpp"
#include "support/json.hpp"
#include "vornex/page_scripts.hpp"

namespace vornex {
namespace {

using TemplateValues = std::vector<std::pair<std::string_view, std::string>>;

// Replaces every `__TEMPLATE_<name>__` of `text`.
std::string fill(std::string_view text, const TemplateValues& values) {
    std::string out(text);
    for (const auto& [name, value] : values) {
        const std::string token = "__TEMPLATE_" + std::string(name) + "__";
        for (auto at = out.find(token); at != std::string::npos; at = out.find(token, at + value.size()))
            out.replace(at, token.size(), value);
    }
    return out;
}

std::string value_expression(const Json& value) {
    return json_parse_expression(write_json_lossy(value));
}

std::string namespace_script(std::string_view name, std::string_view own, PathStyle style) {
    // The path separators depend on the platform's path rules, which the bridge knows; the drag
    // region calls through the page script. Both live here with the other page scripts.
    if (name == "path") {
        bool windows = style == PathStyle::Windows;
        return fill(page_scripts::path_separators, {{"separator", value_expression(windows ? "\\" : "/")},
                                                    {"delimiter", value_expression(windows ? ";" : ":")}});
    }
    if (name == "window") return std::string(page_scripts::drag_region);
    return std::string(own);
}

}  // namespace

std::string scheme_url_template(SchemeUrlForm form, bool use_https_scheme) {
    if (form == SchemeUrlForm::SchemeOfItsOwn) return "{protocol}://localhost/";
    return std::string(use_https_scheme ? "https" : "http") + "://{protocol}.localhost/";
}

std::vector<std::string> render_page_scripts(const PageScriptInputs& in) {
    std::vector<std::string> scripts;
    // 0. The web view layer's line to the host.
    scripts.emplace_back(in.glue.host_script);
    // 1. The presence flag and the internals object.
    scripts.emplace_back(page_scripts::init);
    // 2. The transport.
    scripts.push_back(fill(page_scripts::transport, {{"os_name", value_expression(in.os_name)},
                                                     {"invoke_key", value_expression(in.invoke_key)},
                                                     {"resend_word", value_expression(resend_by_post_message)},
                                                     {"encoder", std::string(page_scripts::encoder)}}));
    // 3. The labels.
    scripts.push_back(fill(page_scripts::metadata, {{"window_label", write_json_lossy(in.window_label)},
                                                    {"webview_label", write_json_lossy(in.webview_label)}}));
    // 4. The core.
    scripts.push_back(
        fill(page_scripts::core,
             {{"freeze_prototype", in.freeze_prototype ? "Object.freeze(Object.prototype);" : ""},
              {"pattern", value_expression(Json{{"pattern", "brownfield"}})},
              {"scheme_url", value_expression(scheme_url_template(in.glue.scheme_urls, in.use_https_scheme))}}));
    // 5. The namespaces' scripts, in registration order.
    for (const auto& [name, own] : in.namespaces) {
        auto script = namespace_script(name, own, in.path_style);
        if (!script.empty()) scripts.push_back(std::move(script));
    }
    // 6. The application's own scripts: none.
    return scripts;
}

}  // namespace vornex
