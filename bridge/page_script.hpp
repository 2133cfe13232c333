#pragma once
// The ordered page script of one web view: the scripts the web view runs at the start of every
// document, before any script of the page.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.hpp"

namespace vornex {

struct PageScriptInputs {
    std::string_view os_name;  // "windows", "linux"
    PathStyle path_style = PathStyle::Windows;
    WebviewGlue glue;
    std::string_view invoke_key;
    bool freeze_prototype = false;
    bool use_https_scheme = false;
    std::string_view window_label;
    std::string_view webview_label;
    // The registered command namespaces in registration order, with their own scripts (may be
    // empty).
    std::vector<std::pair<std::string_view, std::string_view>> namespaces;
};

// Scripts 0 to 6, in order; namespaces without a script add nothing.
std::vector<std::string> render_page_scripts(const PageScriptInputs& inputs);

// The origin pattern of the shell's URL schemes as the page reaches them, `{protocol}` standing for
// the scheme name.
std::string scheme_url_template(SchemeUrlForm form, bool use_https_scheme);

}  // namespace vornex
