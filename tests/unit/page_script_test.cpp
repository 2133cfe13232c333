// The ordered page script: which scripts, in which order, with which values filled in.
#include <gtest/gtest.h>

#include "bridge/json_text.hpp"
#include "bridge/page_script.hpp"
#include "vornex/names.hpp"
#include "vornex/page_scripts.hpp"

namespace vornex {
namespace {

PageScriptInputs inputs(std::string_view os, PathStyle style,
                        WebviewGlue glue = {page_scripts::ipc_webview2, SchemeUrlForm::LocalhostSubdomain}) {
    PageScriptInputs in;
    in.os_name = os;
    in.path_style = style;
    in.glue = glue;
    in.invoke_key = "k'ey\\0123456789abcdef";
    in.window_label = "main";
    in.webview_label = "main";
    in.namespaces = {{"path", ""}, {"event", "/*event*/"}, {"window", ""}, {"webview", ""}, {"menu", ""}};
    return in;
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

TEST(PageScript, RendersTheScriptsInOrderWithTheirValues) {
    struct Case {
        std::string_view os;
        PathStyle style;
        WebviewGlue glue;
        std::string_view host_line;
        std::string scheme_url;
        std::string separators;
    };
    const std::vector<Case> cases = {
        {"windows",
         PathStyle::Windows,
         {page_scripts::ipc_webview2, SchemeUrlForm::LocalhostSubdomain},
         "window.chrome.webview.postMessage",
         "http://{protocol}.localhost/",
         R"(sep: JSON.parse('"\\\\"'), delimiter: JSON.parse('";"'))"},
        {"linux",
         PathStyle::Posix,
         {page_scripts::ipc_webkit, SchemeUrlForm::SchemeOfItsOwn},
         "window.webkit.messageHandlers.ipc.postMessage",
         "{protocol}://localhost/",
         R"(sep: JSON.parse('"/"'), delimiter: JSON.parse('":"'))"},
    };
    for (const auto& c : cases) {
        auto in = inputs(c.os, c.style, c.glue);
        auto scripts = render_page_scripts(in);
        ASSERT_EQ(scripts.size(), 8u) << c.os;
        EXPECT_TRUE(contains(scripts[0], c.host_line)) << c.os;
        EXPECT_TRUE(contains(scripts[1], names::shell_presence_flag));
        EXPECT_TRUE(contains(scripts[2], json_parse_expression(Json(in.invoke_key).dump())));
        EXPECT_TRUE(contains(scripts[2], json_parse_expression(Json(c.os).dump())));
        EXPECT_TRUE(contains(scripts[3], R"(currentWindow: { label: "main" })"));
        EXPECT_TRUE(contains(scripts[4], json_parse_expression(R"({"pattern":"brownfield"})")));
        EXPECT_TRUE(contains(scripts[4], json_parse_expression(Json(c.scheme_url).dump()))) << c.os;
        EXPECT_FALSE(contains(scripts[4], "Object.freeze(Object.prototype)"));
        EXPECT_TRUE(contains(scripts[5], c.separators)) << scripts[5];
        EXPECT_EQ(scripts[6], "/*event*/");
        EXPECT_TRUE(contains(scripts[7], names::drag_region_attribute));
        for (const auto& script : scripts) {
            EXPECT_FALSE(contains(script, "__TEMPLATE_")) << script;
            EXPECT_FALSE(contains(script, "'@")) << script;
        }
    }
}

TEST(PageScript, FillsTheSwitchesOfTheWindowAndManifest) {
    auto in = inputs("windows", PathStyle::Windows);
    in.freeze_prototype = true;
    in.use_https_scheme = true;
    in.window_label = "w\"1";
    in.namespaces.clear();
    auto scripts = render_page_scripts(in);
    ASSERT_EQ(scripts.size(), 5u);
    EXPECT_TRUE(contains(scripts[3], R"(currentWindow: { label: "w\"1" })"));
    EXPECT_TRUE(contains(scripts[4], "Object.freeze(Object.prototype);"));
    EXPECT_TRUE(contains(scripts[4], json_parse_expression(R"("https://{protocol}.localhost/")")));
}

TEST(JsonEmbedding, EscapesQuotesAndBackslashesForSingleQuotedLiterals) {
    EXPECT_EQ(json_parse_expression(R"({"a":"it's \"x\" \\"})"), R"(JSON.parse('{"a":"it\'s \\"x\\" \\\\"}'))");
    EXPECT_EQ(embed_json("\"" + std::string(20000, 'x') + "\""), "\"" + std::string(20000, 'x') + "\"");
}

}  // namespace
}  // namespace vornex
