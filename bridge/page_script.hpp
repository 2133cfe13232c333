#pragma once
// The ordered page script of one web view: the scripts the web view runs at the start of every
// document, before any script of the page.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.hpp"
#include "support/json.hpp"

namespace vornex {

struct PageScriptInputs {
    std::string_view os_name;  // "windows", "linux"
    WebviewGlue glue;
    std::string_view invoke_key;
    bool freeze_prototype = false;
    bool use_https_scheme = false;
    std::string_view window_label;
    std::string_view webview_label;
    // The registered command namespaces in registration order, with the scripts they registered
    // (may be empty).
    std::vector<std::pair<std::string_view, std::string_view>> namespaces;
};

// Replaces every `__TEMPLATE_<name>__` of a page script with its value, for the namespaces that
// fill in their own scripts.
using TemplateValues = std::vector<std::pair<std::string_view, std::string>>;
std::string fill_template(std::string_view text, const TemplateValues& values);
// `value` as a script expression that yields it (JSON.parse of its text).
std::string script_value(const Json& value);

// Scripts 0 to 6, in order; namespaces without a script add nothing.
std::vector<std::string> render_page_scripts(const PageScriptInputs& inputs);

// The page-world script that drives `line` (script 0), and the script that runs in the shell's own
// script world for it (empty for a line that has none).
std::string_view host_line_script(HostLine line);
std::string host_world_script(HostLine line);

// The origin pattern of the shell's URL schemes as the page reaches them, `{protocol}` standing for
// the scheme name.
std::string scheme_url_template(SchemeUrlForm form, bool use_https_scheme);

}  // namespace vornex
