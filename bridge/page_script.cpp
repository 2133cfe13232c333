/*
 * Assembles the start-up scripts of one web view from stored script texts. render_page_scripts
 * picks the texts in a fixed order and has fill_template swap their placeholders for values.
 * fill_template escapes nothing, so a value must already be script text when it gets there: data
 * goes through script_value or write_json_lossy first, while code such as the encoder goes in as
 * it is.
 */
#include "bridge/page_script.hpp"

#include <stdexcept>

#include "bridge/json_text.hpp"
#include "support/json.hpp"
#include "vornex/page_scripts.hpp"

namespace vornex {
std::string fill_template(std::string_view text, const TemplateValues& values) {
    std::string out(text);
    for (const auto& [name, value] : values) {
        const std::string token = "__TEMPLATE_" + std::string(name) + "__";
        // The search resumes after the inserted value, so a value that contains its own token
        // cannot loop forever. Names are filled in list order over the whole text, so a later
        // name's token inside an earlier value is replaced too.
        for (auto at = out.find(token); at != std::string::npos; at = out.find(token, at + value.size()))
            out.replace(at, token.size(), value);
    }
    return out;
}

// The lossy writer keeps this from failing on ill-formed UTF-8. The string `linux` comes out as
// `JSON.parse('"linux"')`.
std::string script_value(const Json& value) {
    return json_parse_expression(write_json_lossy(value));
}

std::string scheme_url_template(SchemeUrlForm form, bool use_https_scheme) {
    if (form == SchemeUrlForm::SchemeOfItsOwn) return "{protocol}://localhost/";
    return std::string(use_https_scheme ? "https" : "http") + "://{protocol}.localhost/";
}

std::string_view host_line_script(HostLine line) {
    return line == HostLine::WebkitScriptWorld ? page_scripts::ipc_webkit : page_scripts::ipc_webview2;
}

std::string host_world_script(HostLine line) {
    return line == HostLine::WebkitScriptWorld ? std::string(page_scripts::ipc_webkit_world) : std::string();
}

std::vector<std::string> render_page_scripts(const PageScriptInputs& in) {
    std::vector<std::string> scripts;
    // 0. The web view layer's line to the host.
    scripts.emplace_back(host_line_script(in.glue.host_line));
    // 1. The presence flag and the internals object.
    scripts.emplace_back(page_scripts::init);
    // 2. The transport.
    scripts.push_back(fill_template(page_scripts::transport, {{"os_name", script_value(in.os_name)},
                                                              {"invoke_key", script_value(in.invoke_key)},
                                                              {"resend_word", script_value(resend_by_post_message)},
                                                              {"encoder", std::string(page_scripts::encoder)}}));
    // 3. The labels.
    scripts.push_back(fill_template(page_scripts::metadata, {{"window_label", write_json_lossy(in.window_label)},
                                                             {"webview_label", write_json_lossy(in.webview_label)}}));
    // 4. The core.
    scripts.push_back(
        fill_template(page_scripts::core,
                      {{"freeze_prototype", in.freeze_prototype ? "Object.freeze(Object.prototype);" : ""},
                       {"pattern", script_value(Json{{"pattern", "brownfield"}})},
                       {"scheme_url", script_value(scheme_url_template(in.glue.scheme_urls, in.use_https_scheme))}}));
    // 5. The namespaces' scripts, in registration order.
    for (const auto& [name, own] : in.namespaces)
        if (!own.empty()) scripts.emplace_back(own);
    // 6. The application's own scripts: none.
    return scripts;
}

}  // namespace vornex
