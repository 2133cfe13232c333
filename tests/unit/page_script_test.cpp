// The ordered page script: which scripts, in which order, with which values filled in.
#include <gtest/gtest.h>

#include "bridge/json_text.hpp"
#include "bridge/page_script.hpp"
#include "commands/path_commands.hpp"
#include "vornex/names.hpp"
#include "vornex/page_scripts.hpp"

namespace vornex {
namespace {

// The scripts the path namespace registers, for each style.
std::string_view path_script(PathStyle style) {
    // Both texts are static because the function hands out views of them, and those views end up
    // in inputs that outlive the call.
    static const std::string windows = path_page_script(PathStyle::Windows);
    static const std::string posix = path_page_script(PathStyle::Posix);
    return style == PathStyle::Windows ? windows : posix;
}

PageScriptInputs inputs(std::string_view os, PathStyle style,
                        WebviewGlue glue = {HostLine::Webview2Messages, SchemeUrlForm::LocalhostSubdomain}) {
    PageScriptInputs in;
    in.os_name = os;
    in.glue = glue;
    // The quote and the backslash force the key to be escaped wherever it is embedded. The tail
    // after them has neither, so a plain text search finds it in a script whatever the escaping
    // did to the front.
    in.invoke_key = "k'ey\\0123456789abcdef";
    in.window_label = "main";
    in.webview_label = "main";
    // Two of the five namespaces have an empty script, which is why only three of them show up
    // among the rendered scripts.
    in.namespaces = {{"path", path_script(style)},
                     {"event", "/*event*/"},
                     {"window", page_scripts::drag_region},
                     {"webview", ""},
                     {"menu", ""}};
    return in;
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// The position of the one script that contains `marker`; fails the test when none or several do.
std::size_t only_script_with(const std::vector<std::string>& scripts, std::string_view marker) {
    // The size of the list stands for "not found yet", since no script has that index.
    std::size_t found = scripts.size();
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        if (!contains(scripts[i], marker)) continue;
        // ADD_FAILURE records the problem and lets the search go on, so one run reports each
        // further match. The last match is the one returned.
        if (found != scripts.size()) ADD_FAILURE() << "scripts " << found << " and " << i << " both contain " << marker;
        found = i;
    }
    if (found == scripts.size()) ADD_FAILURE() << "no script contains " << marker;
    return found;
}

// Kept in a variable of its own because `Glue::host_line` is only a view; the string has to live
// as long as the static table that refers to it. The single quotes are part of the marker, so it
// matches the event name only as a complete JavaScript literal.
const std::string webkit_message_event = "'" + std::string(names::shell_word) + "-ipc'";

// One platform's inputs together with the texts its scripts must then contain: `host_line` marks
// the script that connects the page to the host, and `scheme_url` and `separators` are expected
// values.
struct Glue {
    std::string_view os;
    PathStyle style;
    WebviewGlue glue;
    std::string_view host_line;
    std::string scheme_url;
    std::string separators;
};

const std::vector<Glue>& every_glue() {
    // The Windows separator is escaped twice. The script holds four backslashes, the JavaScript
    // literal turns them into two, and JSON.parse turns those into the single backslash the page
    // sees. The raw strings here show the script text exactly as it is rendered.
    static const std::vector<Glue> glues = {
        {"windows",
         PathStyle::Windows,
         {HostLine::Webview2Messages, SchemeUrlForm::LocalhostSubdomain},
         "window.chrome.webview.postMessage",
         "http://{protocol}.localhost/",
         R"(sep: JSON.parse('"\\\\"'), delimiter: JSON.parse('";"'))"},
        {"linux",
         PathStyle::Posix,
         {HostLine::WebkitScriptWorld, SchemeUrlForm::SchemeOfItsOwn},
         // The page hands its messages to the shell's own script world as events of its document.
         webkit_message_event,
         "{protocol}://localhost/",
         R"(sep: JSON.parse('"/"'), delimiter: JSON.parse('":"'))"},
    };
    return glues;
}

TEST(PageScript, EveryScriptRunsOnceAndAfterWhatItBuildsOn) {
    for (const auto& g : every_glue()) {
        SCOPED_TRACE(g.os);
        const auto in = inputs(g.os, g.style, g.glue);
        const auto scripts = render_page_scripts(in);
        // The key in the form the script carries it: dumped as JSON, then escaped for a
        // single-quoted literal. Searching for the raw key would find nothing, because its quote
        // and backslash are written differently.
        const std::string invoke_key = json_parse_expression(Json(in.invoke_key).dump());

        // Each lookup also checks that its marker occurs in exactly one script. With the count
        // below, that shows that nothing is injected twice and nothing unexpected is added.
        const std::size_t host = only_script_with(scripts, g.host_line);
        const std::size_t init = only_script_with(scripts, names::shell_presence_flag);
        const std::size_t transport = only_script_with(scripts, invoke_key);
        const std::size_t metadata = only_script_with(scripts, "currentWindow");
        const std::size_t core = only_script_with(scripts, names::pattern_record);
        const std::size_t path = only_script_with(scripts, "sep: ");
        const std::size_t event = only_script_with(scripts, "/*event*/");
        const std::size_t window = only_script_with(scripts, names::drag_region_attribute);
        // Nothing else: the webview and menu namespaces have no script of their own.
        EXPECT_EQ(scripts.size(), 8u);

        // The pairs chain into init, transport, core, path, event, window. The host line is only
        // held to come before the transport, and the metadata only after init, so those two may
        // move within these bounds.
        const struct {
            std::size_t earlier;
            std::size_t later;
            const char* reason;
        } needs[] = {
            {host, transport, "the transport posts through window.ipc"},
            {init, transport, "the transport fills in the internals object"},
            {init, metadata, "the labels go on the internals object"},
            {init, core, "the core fills in the internals object"},
            {transport, core, "the core dispatches through the transport"},
            {core, path, "namespace scripts come after the core"},
            {path, event, "namespaces keep their registration order"},
            {event, window, "namespaces keep their registration order"},
        };
        // The comparison is strict, so it also fails when two markers turn up in the same script.
        for (const auto& n : needs) EXPECT_LT(n.earlier, n.later) << n.reason;
        // Every script that reads the internals object at load time runs after the one that makes it.
        const std::string reads_internals = "window['" + std::string(names::internals_object) + "']";
        // The init script itself must not contain this spelling either, since its own index is not
        // greater than `init`. It has to create the object in some other way than by reading it
        // through `window[...]`.
        for (std::size_t i = 0; i < scripts.size(); ++i) {
            if (contains(scripts[i], reads_internals)) {
                EXPECT_GT(i, init) << scripts[i];
            }
        }
        for (const auto& script : scripts) {
            EXPECT_FALSE(contains(script, "__TEMPLATE_")) << script;
            EXPECT_FALSE(contains(script, "'@")) << script;
        }
    }
}

TEST(PageScript, TheInvokeKeyIsWrittenOnlyIntoTheTransport) {
    const auto in = inputs("windows", PathStyle::Windows);
    const auto scripts = render_page_scripts(in);
    // The transport is found by a word of its own code and not by the key, so the check below does
    // not depend on what it is meant to prove.
    const std::size_t transport = only_script_with(scripts, "schemeFailed");
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        // A page's other scripts never see the key: its tail stands in the transport alone.
        EXPECT_EQ(contains(scripts[i], "0123456789abcdef"), i == transport) << scripts[i];
    }
}

TEST(PageScript, EachScriptCarriesItsValues) {
    for (const auto& g : every_glue()) {
        SCOPED_TRACE(g.os);
        const auto in = inputs(g.os, g.style, g.glue);
        // `transport` and `core` below are references into this vector, so it has to stay alive
        // and unchanged for the rest of the pass.
        const auto scripts = render_page_scripts(in);
        const auto& transport = scripts[only_script_with(scripts, "schemeFailed")];
        const auto& core = scripts[only_script_with(scripts, names::pattern_record)];
        EXPECT_TRUE(contains(transport, json_parse_expression(Json(g.os).dump())));
        EXPECT_TRUE(
            contains(scripts[only_script_with(scripts, "currentWindow")], R"(currentWindow: { label: "main" })"));
        EXPECT_TRUE(contains(core, json_parse_expression(R"({"pattern":"brownfield"})")));
        EXPECT_TRUE(contains(core, json_parse_expression(Json(g.scheme_url).dump())));
        // `inputs` does not touch `freeze_prototype`, so this pins the default: prototypes are
        // left unfrozen unless asked for.
        EXPECT_FALSE(contains(core, "Object.freeze(Object.prototype)"));
        EXPECT_TRUE(contains(scripts[only_script_with(scripts, "sep: ")], g.separators));
        // Equality instead of a search: a namespace script goes through unchanged, with nothing
        // wrapped around it.
        EXPECT_EQ(scripts[only_script_with(scripts, "/*event*/")], "/*event*/");
    }
}

TEST(PageScript, NamespaceScriptsFollowRegistrationOrderAndEmptyOnesAddNothing) {
    auto in = inputs("linux", PathStyle::Posix);
    // The path, event and window scripts come in the reverse of their usual order, with one empty
    // script in front and one in the middle. A renderer with a fixed order of its own would fail
    // here.
    in.namespaces = {{"menu", ""},
                     {"window", page_scripts::drag_region},
                     {"event", "/*event*/"},
                     {"webview", ""},
                     {"path", path_script(PathStyle::Posix)}};
    const auto scripts = render_page_scripts(in);
    const std::size_t core = only_script_with(scripts, names::pattern_record);
    const std::size_t window = only_script_with(scripts, names::drag_region_attribute);
    const std::size_t event = only_script_with(scripts, "/*event*/");
    const std::size_t path = only_script_with(scripts, "sep: ");
    // Adjacent indexes show that empty scripts leave no blank entry behind: `menu` stands before
    // `window` and `webview` between `event` and `path`, yet the positions run on without a gap.
    EXPECT_EQ(window, core + 1);
    EXPECT_EQ(event, window + 1);
    EXPECT_EQ(path, event + 1);
    EXPECT_EQ(scripts.size(), path + 1);
}

TEST(PageScript, FillsTheSwitchesOfTheWindowAndManifest) {
    auto in = inputs("windows", PathStyle::Windows);
    in.freeze_prototype = true;
    in.use_https_scheme = true;
    // A label with a double quote, to show that it is escaped inside the object literal: it must
    // come out as `w\"1`, or it would end the string early.
    in.window_label = "w\"1";
    in.namespaces.clear();
    auto scripts = render_page_scripts(in);
    const auto& core = scripts[only_script_with(scripts, names::pattern_record)];
    EXPECT_TRUE(contains(scripts[only_script_with(scripts, "currentWindow")], R"(currentWindow: { label: "w\"1" })"));
    EXPECT_TRUE(contains(core, "Object.freeze(Object.prototype);"));
    // The https switch changes only the scheme of the URL. `{protocol}` stays in the text as it
    // is, as it does in the http form.
    EXPECT_TRUE(contains(core, json_parse_expression(R"("https://{protocol}.localhost/")")));
    // Without namespaces the page script ends with the core.
    EXPECT_EQ(&core, &scripts.back());
}

TEST(JsonEmbedding, EscapesQuotesAndBackslashesForSingleQuotedLiterals) {
    // Every backslash is doubled and every single quote gets one in front, while double quotes
    // stay. So `it's` becomes `it\'s`, `\"` becomes `\\"`, and the two backslashes at the end
    // become four.
    EXPECT_EQ(json_parse_expression(R"({"a":"it's \"x\" \\"})"), R"(JSON.parse('{"a":"it\'s \\"x\\" \\\\"}'))");
    // A JSON string is already a valid literal with its own quotes, so even a long one comes back
    // as it is.
    EXPECT_EQ(embed_json("\"" + std::string(20000, 'x') + "\""), "\"" + std::string(20000, 'x') + "\"");
}

// In an object literal `__proto__` (in any spelling: escapes count) sets the prototype; JSON.parse
// makes it a member. Only texts that may name it leave the literal form below the size threshold.
TEST(JsonEmbedding, TextsThatMayNameProtoGoThroughJsonParseAtEverySize) {
    // The brackets put the text two characters over the threshold. It holds no escape and no
    // `__proto__`, so size alone can send it through JSON.parse.
    const std::string long_array = "[" + std::string(json_parse_embedding_threshold, '1') + "]";
    // The flag says whether `embed_json` must wrap the text in JSON.parse.
    const std::vector<std::pair<std::string, bool>> cases = {
        {R"({"__proto__":{"polluted":1},"a":2})", true},
        {R"([{"x":{"__proto__":null}}])", true},
        {R"({"\u005f_proto__":{}})", true},
        {R"({"a":"\u00e9"})", true},  // an escape, harmless, but the check does not read keys
        {R"({"a":"__proto"})", false},
        {R"({"a":1})", false},
        {R"("__proto__")", false},  // a string is no object
        {long_array, true},
    };
    for (const auto& [text, parsed] : cases) {
        EXPECT_EQ(embed_json(text), parsed ? json_parse_expression(text) : text) << text;
        // `embed_json_text` has no size rule: the long array stays a literal there although
        // `embed_json` wraps it. For the other cases the two functions agree.
        const bool literal_is_safe = !parsed || text == long_array;
        EXPECT_EQ(embed_json_text(text), literal_is_safe ? text : json_parse_expression(text)) << text;
    }
}

}  // namespace
}  // namespace vornex
