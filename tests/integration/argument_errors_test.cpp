// The text a malformed call is answered with, through the whole bridge, for commands of every
// namespace that reads arguments: a missing required argument, a wrongly typed one, and two
// malformed at once, where the argument the command reads first is the one named. A command
// reads its arguments in a fixed order before it looks anything up, so the rids and labels below
// need not exist.
#include <gtest/gtest.h>

#include "tests/integration/harness.hpp"
#include "tests/support/expected_matchers.hpp"

namespace vornex {
namespace {

// One call and the error text it must be answered with. The rows differ only in these three
// values, so a new case needs no new code.
struct ArgumentCase {
    std::string command;
    // Holds either JSON or raw bytes. A bytes payload has no keys, so the first argument the
    // command reads is the one reported: `raw` sent to `set_text` names `rid`, and sent to
    // `emit_to` it names `target`.
    Payload body;
    // The wording tells the kinds of failure apart. For a u32, the string "1" is an `invalid
    // type`, while the integer -1 has an acceptable type but lies out of range and so is an
    // `invalid value`.
    std::string error;
};

// A well-formed target, so that the `listen` rows using it can fail only on another argument. The
// doubled braces matter: a list of pairs that each start with a string becomes a JSON object, here
// `{"kind":"Any"}`.
const Json any_target = {{"kind", "Any"}};

// Reading order is pinned by rows that build on each other. For `basename`, a body with only a bad
// `ext` names the missing `path`, a body with both malformed still names `path`, and `ext` is
// named once `path` is a proper string. Reordering the reads in a command therefore breaks a row
// here even if each single check still works.
TEST(ArgumentErrors, NameTheFirstMalformedArgumentInReadingOrder) {
    testing::HeadlessHarness h;
    // These two bytes spell an empty JSON object, yet the rows that send them expect the
    // bytes-payload wording and not `missing required key`. That shows the payload is judged by
    // its type and is not parsed as JSON.
    const Bytes raw{'{', '}'};
    // When adding a row, keep the arguments read before the expected one well formed, or the
    // earlier one is named instead. In `image|new` with an empty `rgba`, `width` -1 and `height`
    // true, `rgba` passes and `width` is reported; `height` is malformed too but is read later.
    // Empty bodies are written `Json::object()` because a default-made Json is null, not an
    // object.
    const ArgumentCase cases[] = {
        // path
        {"plugin:path|join", Json::object(),
         "invalid args `paths` for command `join`: command join missing required key paths"},
        {"plugin:path|normalize", Json{{"path", 5}},
         "invalid args `path` for command `normalize`: invalid type: integer `5`, expected a string"},
        {"plugin:path|basename", Json{{"ext", 2}},
         "invalid args `path` for command `basename`: command basename missing required key path"},
        {"plugin:path|basename", Json{{"path", 1}, {"ext", 2}},
         "invalid args `path` for command `basename`: invalid type: integer `1`, expected a string"},
        {"plugin:path|basename", Json{{"path", "a"}, {"ext", 2}},
         "invalid args `ext` for command `basename`: invalid type: integer `2`, expected a string"},
        {"plugin:path|resolve_directory", raw,
         "invalid args `directory` for command `resolve_directory`: command resolve_directory expected a value "
         "for key directory but the IPC call used a bytes payload"},

        // image
        {"plugin:image|new", Json{{"width", 1}, {"height", 1}},
         "invalid args `rgba` for command `new`: command new missing required key rgba"},
        {"plugin:image|new", Json{{"rgba", Json::array()}, {"width", "1"}, {"height", 1}},
         R"(invalid args `width` for command `new`: invalid type: string "1", expected u32)"},
        {"plugin:image|new", Json{{"rgba", Json::array()}, {"width", -1}, {"height", true}},
         "invalid args `width` for command `new`: invalid value: integer `-1`, expected u32"},
        {"plugin:image|size", Json::object(),
         "invalid args `rid` for command `size`: command size missing required key rid"},

        // resources
        {"plugin:resources|close", Json::object(),
         "invalid args `rid` for command `close`: command close missing required key rid"},
        {"plugin:resources|close", Json{{"rid", true}},
         "invalid args `rid` for command `close`: invalid type: boolean `true`, expected u32"},

        // window: the target window's label comes first
        {"plugin:window|monitor_from_point", Json{{"x", 1}},
         "invalid args `y` for command `monitor_from_point`: command monitor_from_point missing required key y"},
        {"plugin:window|monitor_from_point", Json{{"x", true}, {"y", "2"}},
         "invalid args `x` for command `monitor_from_point`: invalid type: boolean `true`, expected f64"},
        {"plugin:window|monitor_from_point", Json{{"label", 5}, {"x", "1"}},
         "invalid args `label` for command `monitor_from_point`: invalid type: integer `5`, expected a string"},

        // webview
        {"plugin:webview|webview_position", Json{{"label", false}},
         "invalid args `label` for command `webview_position`: invalid type: boolean `false`, expected a string"},

        // menu
        {"plugin:menu|new", Json{{"kind", "Menu"}},
         "invalid args `handler` for command `new`: command new missing required key handler"},
        {"plugin:menu|new", Json{{"kind", "Menu"}, {"options", 5}, {"handler", 5}},
         "invalid args `options` for command `new`: invalid type: integer `5`, expected menu options"},
        {"plugin:menu|new", Json{{"kind", 1}, {"options", 5}},
         "invalid args `kind` for command `new`: invalid type: integer `1`, expected a menu item kind"},
        {"plugin:menu|set_checked", Json{{"rid", 1}},
         "invalid args `checked` for command `set_checked`: command set_checked missing required key checked"},
        {"plugin:menu|set_checked", Json{{"rid", "a"}, {"checked", "b"}},
         R"(invalid args `rid` for command `set_checked`: invalid type: string "a", expected u32)"},
        {"plugin:menu|insert", Json{{"rid", 1}, {"kind", "Menu"}, {"items", Json::array()}, {"position", "x"}},
         R"(invalid args `position` for command `insert`: invalid type: string "x", expected u32)"},
        {"plugin:menu|insert", Json{{"rid", 1}, {"kind", "Menu"}, {"items", 5}, {"position", "x"}},
         "invalid args `items` for command `insert`: invalid type: integer `5`, expected a sequence"},
        {"plugin:menu|set_text", Json{{"kind", 5}, {"text", 5}},
         "invalid args `rid` for command `set_text`: command set_text missing required key rid"},
        {"plugin:menu|set_text", raw,
         "invalid args `rid` for command `set_text`: command set_text expected a value for key rid but the IPC "
         "call used a bytes payload"},
        {"plugin:menu|popup", Json{{"rid", 1}, {"kind", "Menu"}, {"window", 5}, {"at", 5}},
         "invalid args `window` for command `popup`: invalid type: integer `5`, expected a string"},
        {"plugin:menu|set_as_window_menu", Json{{"window", 5}},
         "invalid args `rid` for command `set_as_window_menu`: command set_as_window_menu missing required key rid"},

        // event
        {"plugin:event|listen", Json{{"target", any_target}, {"handler", 1}},
         "invalid args `event` for command `listen`: command listen missing required key event"},
        {"plugin:event|listen", Json{{"event", "a"}, {"target", any_target}, {"handler", "1"}},
         R"(invalid args `handler` for command `listen`: invalid type: string "1", expected u32)"},
        {"plugin:event|listen", Json{{"event", 5}, {"handler", -1}},
         "invalid args `event` for command `listen`: invalid type: integer `5`, expected a string"},
        {"plugin:event|unlisten", Json{{"event", true}, {"eventId", "1"}},
         "invalid args `event` for command `unlisten`: invalid type: boolean `true`, expected a string"},
        {"plugin:event|emit_to", Json{{"event", 5}},
         "invalid args `target` for command `emit_to`: command emit_to missing required key target"},
        {"plugin:event|emit_to", raw,
         "invalid args `target` for command `emit_to`: command emit_to expected a value for key target but the "
         "IPC call used a bytes payload"},
    };
    for (const auto& c : cases) {
        // Null when the case carries bytes, which have no `dump`; the trace below then prints a
        // placeholder.
        const auto* json = std::get_if<Json>(&c.body);
        // Several rows share a command, so the trace adds the body as well. It is attached to each
        // failure reported until the end of this pass of the loop.
        SCOPED_TRACE(c.command + " " + (json ? json->dump() : "(bytes)"));
        auto reply = h.call(c.command, c.body);
        // The outer optional says whether an answer came at all, the inner result whether it was
        // an error. This must be an ASSERT because the next line dereferences the optional; it
        // also ends the test, so later rows do not run after a missing reply.
        ASSERT_TRUE(reply.has_value()) << "no reply";
        // An EXPECT, so one wrong text does not hide the results of the remaining rows.
        EXPECT_THAT(*reply, IsErrorWith(c.error));
    }
}

}  // namespace
}  // namespace vornex
