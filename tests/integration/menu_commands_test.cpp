// The `menu` namespace through the whole bridge: building, editing and reading menus.
#include <gtest/gtest.h>

#include "support/limits.hpp"

#include <set>

#include "platform/menu_model.hpp"
#include "support/format.hpp"
#include "tests/integration/harness.hpp"
#include "vornex/names.hpp"

namespace vornex {
namespace {

// Compared as the whole error text: it has no "menu error: " prefix, unlike the errors about
// labels, positions and accelerators.
constexpr std::string_view unexpected_kind = "unexpected menu item kind";

// GoogleTest builds a new fixture for each test, so rids, ids and recorded changes never carry
// over from one test to another. `create`, `ok` and `error` go through the bridge, while `node`
// and `children` read the model directly from the table of the "main" webview. A menu reference is
// `[rid, id]` from `new` and `[rid, id, kind]` from commands such as `items`.
class MenuCommands : public ::testing::Test {
protected:
    // Without options the body still has the key, with null as its value, and the command treats
    // that as nothing set. The handler is required even by tests that never click an item.
    Json create(std::string kind, Json options = nullptr) {
        return h.ok_json("plugin:menu|new", {{"kind", kind}, {"options", options}, {"handler", "__CHANNEL__:1"}});
    }
    Json ok(const std::string& word, Json body) { return h.ok_json("plugin:menu|" + word, std::move(body)); }
    std::string error(const std::string& word, Json body) { return h.error("plugin:menu|" + word, std::move(body)); }

    // The node behind `[rid, id(, kind)]`.
    std::shared_ptr<MenuNode> node(const Json& ref, MenuKind kind) {
        // The lookup needs both the rid and the matching resource kind; a live rid asked for under
        // another kind is not found.
        auto found = h.shell().windows().webview_resources("main")->get<MenuNode>(ref[0].get<ResourceId>(),
                                                                                  resource_kind_of(kind));
        EXPECT_TRUE(found) << ref;
        return found ? *found : nullptr;
    }
    // "kind:text" of each child, in menu order.
    std::vector<std::string> children(const Json& menu, std::string kind = "Submenu") {
        // `kind` must be a valid kind name, as the parsed result is used directly. Reading the
        // nodes in place files nothing in the table, whereas asking with `items` would hand out
        // new rids.
        std::vector<std::string> out;
        for (const auto& child : node(menu, *menu_kind_from_name(kind))->children())
            out.push_back(fmt::format("{}:{}", menu_kind_name(child->kind()), child->text()));
        return out;
    }
    // The kind comes from the caller and not from the reference, so a test can pair a real rid
    // with the wrong kind on purpose.
    static Json target(const Json& ref, std::string kind) { return Json{{"rid", ref[0]}, {"kind", kind}}; }
    // `body` is a copy, so a shared target can be reused for many calls. Where both objects have a
    // key, the value from `extra` wins.
    static Json with(Json body, const Json& extra) {
        body.update(extra);
        return body;
    }

    testing::HeadlessHarness h;
};

TEST_F(MenuCommands, NewAnswersTheRidAndAnIdFromTheSharedCounter) {
    Json first = create("MenuItem", {{"text", "A"}});
    Json second = create("MenuItem");
    ASSERT_EQ(first.size(), 2u);
    ASSERT_TRUE(first[0].is_number_unsigned());
    // Generated ids are decimal text from one counter, so two items made back to back differ by
    // exactly one. Creating anything in between would break this check.
    EXPECT_EQ(std::stoull(second[1].get<std::string>()), std::stoull(first[1].get<std::string>()) + 1);
    EXPECT_EQ(ok("text", target(first, "MenuItem")), "A");
    EXPECT_EQ(ok("is_enabled", target(first, "MenuItem")), true);
    EXPECT_EQ(ok("text", target(second, "MenuItem")), "");
    // An id given by the page is used as it stands in place of a generated one.
    EXPECT_EQ(create("Submenu", {{"id", "mine"}})[1], "mine");
}

TEST_F(MenuCommands, NewBuildsEachKindFromTheOptionsItUses) {
    // One set of options goes to all the kinds, which shows that a kind ignores the options it has
    // no use for instead of refusing them. The braces of `items` make an array with a single
    // object in it.
    const Json options{{"text", "T"},
                       {"enabled", false},
                       {"checked", true},
                       {"accelerator", "Ctrl+S"},
                       {"icon", "Add"},
                       {"item", "Copy"},
                       {"items", {{{"text", "child"}}}}};
    auto item = node(create("MenuItem", options), MenuKind::Item);
    EXPECT_EQ(item->text(), "T");
    EXPECT_FALSE(item->enabled());
    EXPECT_EQ(windows_display_text(item->accelerator().value()), "Ctrl+S");
    // `checked` and `icon` were both sent, but a plain item keeps neither.
    EXPECT_FALSE(item->checked());
    EXPECT_FALSE(item->icon());

    EXPECT_TRUE(node(create("Check", options), MenuKind::Check)->checked());
    EXPECT_FALSE(node(create("Check", {{"text", "c"}}), MenuKind::Check)->checked());
    EXPECT_EQ(node(create("Icon", options), MenuKind::Icon)->icon(), MenuIcon{NativeIcon{"Add"}});
    // A `text` option replaces the built-in label. Without one the label comes from the predefined
    // kind, as the next two checks show, and `About` may be given as an object with null details.
    EXPECT_EQ(node(create("Predefined", options), MenuKind::Predefined)->text(), "T");
    EXPECT_EQ(node(create("Predefined", {{"item", "Paste"}}), MenuKind::Predefined)->text(), "&Paste");
    EXPECT_EQ(node(create("Predefined", {{"item", {{"About", nullptr}}}}), MenuKind::Predefined)->text(), "&About");

    Json submenu = create("Submenu", options);
    EXPECT_EQ(children(submenu), std::vector<std::string>{"MenuItem:child"});
    EXPECT_EQ(node(submenu, MenuKind::Submenu)->icon(), MenuIcon{NativeIcon{"Add"}});
    EXPECT_EQ(children(create("Menu", options), "Menu"), std::vector<std::string>{"MenuItem:child"});
}

TEST_F(MenuCommands, NewRefusesWhatItCannotBuild) {
    // Two families of errors appear here. Arguments that cannot be read name the argument and the
    // command; arguments that read well but cannot make an item give a "menu error". An empty
    // options object and missing options fail alike for Predefined. In the last case the first
    // element is good, but the second spoils the whole `options` argument.
    const std::pair<Json, std::string> cases[] = {
        {{{"kind", "Predefined"}, {"options", Json::object()}, {"handler", "__CHANNEL__:1"}},
         "menu error: a Predefined item needs the `item` option"},
        {{{"kind", "Predefined"}, {"handler", "__CHANNEL__:1"}},
         "menu error: a Predefined item needs the `item` option"},
        {{{"kind", "Button"}, {"handler", "__CHANNEL__:1"}},
         "invalid args `kind` for command `new`: unknown variant `Button`, expected one of `Menu`, "
         "`MenuItem`, "
         "`Predefined`, `Submenu`, `Check`, `Icon`"},
        {{{"kind", "Menu"}}, "invalid args `handler` for command `new`: command new missing required key handler"},
        {{{"kind", "MenuItem"}, {"options", {{"accelerator", "K+Shift"}}}, {"handler", "__CHANNEL__:1"}},
         "menu error: Invalid accelerator format: \"K+Shift\", an accelerator should have the "
         "modifiers first and "
         "only one main key, for example: \"Shift + Alt + K\""},
        {{{"kind", "Menu"},
          {"options", {{"items", {{{"text", "a"}}, {{"no", "text"}}}}}},
          {"handler", "__CHANNEL__:1"}},
         "invalid args `options` for command `new`: data did not match any variant of untagged "
         "enum MenuElement"},
    };
    for (const auto& [body, message] : cases) EXPECT_EQ(error("new", body), message) << body;
}

TEST_F(MenuCommands, DefaultMenuHasFourSubmenusWithFreshRidsOnEveryCall) {
    Json menu = ok("create_default", Json::object());
    ASSERT_EQ(menu.size(), 2u);
    // Asking twice separates what is stable from what is not: the ids must match between the two
    // answers, while the rids must all differ.
    Json first = ok("items", target(menu, "Menu"));
    Json again = ok("items", target(menu, "Menu"));
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(again.size(), 4u);
    // The set drops duplicates, so a size of 8 (4 submenus in 2 answers) proves that no rid was
    // handed out twice.
    std::set<ResourceId> rids;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(first[i][2], "Submenu");
        EXPECT_EQ(first[i][1], again[i][1]);
        rids.insert(first[i][0].get<ResourceId>());
        rids.insert(again[i][0].get<ResourceId>());
    }
    EXPECT_EQ(rids.size(), 8u) << "asking again hands out four more fresh rids";
    // These two submenus have fixed ids taken from `names`, not numbers from the counter.
    EXPECT_EQ(first[2][1], std::string(names::window_menu_id));
    EXPECT_EQ(first[3][1], std::string(names::help_menu_id));

    EXPECT_EQ(children(menu, "Menu"),
              (std::vector<std::string>{"Submenu:File", "Submenu:Edit", "Submenu:Window", "Submenu:Help"}));
    EXPECT_EQ(children(first[0]), (std::vector<std::string>{"Predefined:Close", "Predefined:&Exit"}));
    // The entry with no text is the separator. It counts as a child, which puts Copy at index 4.
    EXPECT_EQ(children(first[1]),
              (std::vector<std::string>{"Predefined:Undo", "Predefined:Redo", "Predefined:", "Predefined:Cu&t",
                                        "Predefined:&Copy", "Predefined:&Paste", "Predefined:Select &All"}));
    EXPECT_EQ(children(first[2]),
              (std::vector<std::string>{"Predefined:&Minimize", "Predefined:Ma&ximize", "Predefined:Close"}));
    // `at` throws if the Help submenu is empty, so the test fails cleanly instead of reading past
    // the end.
    auto about = node(first[3], MenuKind::Submenu)->children().at(0);
    EXPECT_EQ(about->predefined(), PredefinedKind::About);
    EXPECT_EQ(about->about()->name, "Vornex");
    EXPECT_EQ(about->about()->version, "1.0.0");
}

// Labels and ids are bounded in bytes wherever the page sets them; the controls that reorder text
// are dropped from labels, so a menu shows the characters in the order the page wrote them.
TEST_F(MenuCommands, LabelsAndIdsAreBoundedAndLoseDirectionControls) {
    // Exactly the limit is accepted and one byte more is refused. Each 'x' is one byte, so the
    // string length is the byte length that the limit counts.
    const std::string longest(limits::menu_text_bytes, 'x');
    const std::string too_long(limits::menu_text_bytes + 1, 'x');
    const std::string label_error =
        fmt::format("menu error: a label can have at most {} bytes", limits::menu_text_bytes);
    const std::string id_error =
        fmt::format("menu error: an item id can have at most {} bytes", limits::menu_text_bytes);

    Json item = create("MenuItem", {{"text", longest}, {"id", longest}});
    EXPECT_EQ(item[1], longest);
    // The bodies leave out the handler, which the loop adds before the call. The last two put the
    // long text or id on a nested element, so the limits hold for children built along with their
    // parent too.
    const std::vector<std::pair<Json, std::string>> refused = {
        {{{"kind", "MenuItem"}, {"options", {{"text", too_long}}}}, label_error},
        {{{"kind", "MenuItem"}, {"options", {{"text", "a"}, {"id", too_long}}}}, id_error},
        {{{"kind", "Submenu"}, {"options", {{"text", too_long}}}}, label_error},
        {{{"kind", "Predefined"}, {"options", {{"item", "Copy"}, {"text", too_long}}}}, label_error},
        {{{"kind", "Menu"}, {"options", {{"items", {{{"text", too_long}}}}}}}, label_error},
        {{{"kind", "Menu"}, {"options", {{"items", {{{"text", "s"}, {"id", too_long}, {"items", Json::array()}}}}}}},
         id_error},
    };
    // Counted after `item` was made and before the refused calls, so any entry left behind by a
    // failed `new` would show up as a difference.
    const auto tables = h.shell().windows().webview_resources("main")->size();
    for (const auto& [body, message] : refused) {
        Json call = body;
        call["handler"] = "__CHANNEL__:1";
        EXPECT_EQ(error("new", call), message) << body;
    }
    EXPECT_EQ(h.shell().windows().webview_resources("main")->size(), tables) << "a refused call files nothing";
    // The refused label must not replace the old one, which is read back on the next line.
    EXPECT_EQ(error("set_text", with(target(item, "MenuItem"), {{"text", too_long}})), label_error);
    EXPECT_EQ(ok("text", target(item, "MenuItem")), longest);

    // The literals are split because a hex escape takes in as many hex digits as follow: the "e"
    // of "evil", or an "a" or "b", would otherwise become part of the byte before it.
    const std::pair<std::string, std::string> shown[] = {
        {"Labels \xE2\x80\xAE"
         "evil",
         "Labels evil"},
        {"\xE2\x81\xA7"
         "a\xE2\x81\xA9"
         "b\xE2\x80\x8F\xD8\x9C",
         "ab"},
        {"caf\xC3\xA9 \xE2\x80\x94 \xD8\xB9", "caf\xC3\xA9 \xE2\x80\x94 \xD8\xB9"},  // other text stays
    };
    for (const auto& [sent, kept] : shown) {
        // Both ways of setting a label are checked, since changing an item and creating one must
        // drop the same characters.
        EXPECT_EQ(ok("set_text", with(target(item, "MenuItem"), {{"text", sent}})), nullptr);
        EXPECT_EQ(ok("text", target(item, "MenuItem")), kept) << sent;
        EXPECT_EQ(ok("text", target(create("Submenu", {{"text", sent}}), "Submenu")), kept) << sent;
    }
}

TEST_F(MenuCommands, GetLooksAtDirectChildrenOnly) {
    Json menu = ok("create_default", Json::object());
    Json edit = ok("items", target(menu, "Menu"))[1];
    // Copy is the fifth child of Edit, after Undo, Redo, the separator and Cut. Its id is read
    // from the model because it is a generated one.
    const std::string copy_id = node(edit, MenuKind::Submenu)->children().at(4)->id();

    Json found = ok("get", with(target(menu, "Menu"), {{"id", edit[1]}}));
    EXPECT_EQ(found[1], edit[1]);
    EXPECT_EQ(found[2], "Submenu");
    EXPECT_NE(found[0], edit[0]) << "every answer is a fresh rid";
    // Copy is two levels below the menu, so the menu does not find it. A missing id is a
    // successful null answer, not an error; asking Edit, its direct parent, finds it.
    EXPECT_EQ(ok("get", with(target(menu, "Menu"), {{"id", copy_id}})), nullptr);
    EXPECT_EQ(ok("get", with(target(edit, "Submenu"), {{"id", copy_id}}))[2], "Predefined");
}

TEST_F(MenuCommands, CommandsRefuseKindsTheyDoNotServe) {
    Json menu = create("Menu");
    Json item = create("MenuItem");
    Json predefined = create("Predefined", {{"item", "Copy"}});
    Json submenu = create("Submenu");
    // Each rid is live, is paired with its true kind and comes with well-formed arguments, so the
    // kind is the only thing left to refuse. In the last two cases the container is fine, but the
    // element named is a Menu, which cannot be an item of another menu.
    const std::tuple<std::string, Json, std::string, Json> cases[] = {
        {"items", item, "MenuItem", Json::object()},
        {"get", item, "MenuItem", {{"id", "x"}}},
        {"append", item, "MenuItem", {{"items", Json::array()}}},
        {"remove_at", predefined, "Predefined", {{"position", 0}}},
        {"popup", item, "MenuItem", Json::object()},
        {"text", menu, "Menu", Json::object()},
        {"set_text", menu, "Menu", {{"text", "x"}}},
        {"is_enabled", predefined, "Predefined", Json::object()},
        {"set_enabled", menu, "Menu", {{"enabled", true}}},
        {"set_accelerator", submenu, "Submenu", {{"accelerator", "A"}}},
        {"set_icon", item, "MenuItem", {{"icon", "Add"}}},
        {"append", menu, "Menu", {{"items", {Json::array({menu[0], "Menu"})}}}},
        {"remove", menu, "Menu", {{"item", Json::array({menu[0], "Menu"})}}},
    };
    for (const auto& [word, ref, kind, extra] : cases)
        EXPECT_EQ(error(word, with(target(ref, kind), extra)), unexpected_kind) << word;
    // The right rid with the wrong kind is no entry at all.
    EXPECT_EQ(error("text", target(item, "Check")),
              fmt::format("The resource id {} is invalid.", item[0].get<ResourceId>()));
}

TEST_F(MenuCommands, ArgumentErrorsComeBeforeLookups) {
    // Once closed, the rid no longer resolves. A command that looked it up before reading all its
    // arguments would answer with the invalid id error and fail the comparison.
    Json gone = create("Menu");
    h.ok_json("plugin:resources|close", {{"rid", gone[0]}});
    // Each call names an entry that is gone, or a kind the command does not serve, and carries one
    // malformed argument: the argument error is the answer.
    const std::tuple<std::string, Json, std::string> cases[] = {
        {"get", {{"kind", "Menu"}}, "invalid args `id` for command `get`: command get missing required key id"},
        {"get", {{"kind", "MenuItem"}}, "invalid args `id` for command `get`: command get missing required key id"},
        {"append",
         {{"kind", "Menu"}, {"items", 5}},
         "invalid args `items` for command `append`: invalid type: integer `5`, expected a sequence"},
        {"insert",
         {{"kind", "Submenu"}, {"items", Json::array()}},
         "invalid args `position` for command `insert`: command insert missing required key position"},
        {"remove",
         {{"kind", "Menu"}, {"item", 5}},
         "invalid args `item` for command `remove`: invalid type: integer `5`, expected a `[rid, kind]` menu "
         "item reference"},
        {"remove_at",
         {{"kind", "Menu"}, {"position", -1}},
         "invalid args `position` for command `remove_at`: invalid value: integer `-1`, expected u32"},
        {"set_text",
         {{"kind", "Menu"}, {"text", 5}},
         "invalid args `text` for command `set_text`: invalid type: integer `5`, expected a string"},
        {"set_enabled",
         {{"kind", "MenuItem"}},
         "invalid args `enabled` for command `set_enabled`: command set_enabled missing required key enabled"},
        {"set_accelerator",
         {{"kind", "Submenu"}, {"accelerator", true}},
         "invalid args `accelerator` for command `set_accelerator`: invalid type: boolean `true`, expected a "
         "string"},
        {"set_icon",
         {{"kind", "Icon"}, {"icon", {{"bogus", 1}}}},
         "invalid args `icon` for command `set_icon`: data did not match any variant of untagged enum MenuIcon"},
        {"set_checked",
         {{"checked", "yes"}},
         "invalid args `checked` for command `set_checked`: invalid type: string \"yes\", expected a boolean"},
    };
    // Each body gets the closed rid, and `extra` adds the kind and the malformed argument.
    // `set_checked` is sent without a kind, as it takes none.
    for (const auto& [word, extra, message] : cases)
        EXPECT_EQ(error(word, with({{"rid", gone[0]}}, extra)), message) << word << " " << extra;
}

TEST_F(MenuCommands, AppendReadsEachElementByItsShape) {
    Json menu = create("Menu");
    Json existing = create("MenuItem", {{"text", "old"}});
    // The keys decide the kind: `checked` makes a Check, `icon` an Icon, `items` a Submenu, `item`
    // a Predefined, and `text` alone a MenuItem. A `[rid, kind]` array stands for an item that
    // already exists.
    ok("append", with(target(menu, "Menu"), {{"items",
                                              {{{"text", "A"}, {"checked", true}},
                                               {{"text", "A"}},
                                               Json::array({existing[0], "MenuItem"}),
                                               {{"item", "Separator"}},
                                               {{"text", "I"}, {"icon", "Folder"}},
                                               {{"text", "S"}, {"items", {{{"text", "inner"}}}}}}}}));
    EXPECT_EQ(children(menu, "Menu"), (std::vector<std::string>{"Check:A", "MenuItem:A", "MenuItem:old",
                                                                "Predefined:", "Icon:I", "Submenu:S"}));
    // The referenced item itself is placed in the menu, not a new one with the same text, so its
    // id is unchanged at index 2.
    EXPECT_EQ(ok("items", target(menu, "Menu"))[2][1], existing[1]);
    EXPECT_EQ(error("append", with(target(menu, "Menu"), {{"items", {{{"bad", 1}}}}})),
              "invalid args `items` for command `append`: data did not match any variant of "
              "untagged enum MenuElement");
}

TEST_F(MenuCommands, PrependReversesAndInsertKeepsOrder) {
    // The menu starts as x, y. `prepend` puts one element after another at the front, giving A, x,
    // y and then B, A, x, y. `insert` at 3 moves on by one for each element, so 1 lands at 3 and 2
    // at 4: B, A, x, 1, 2, y.
    Json menu = create("Menu", {{"items", {{{"text", "x"}}, {{"text", "y"}}}}});
    ok("prepend", with(target(menu, "Menu"), {{"items", {{{"text", "A"}}, {{"text", "B"}}}}}));
    ok("insert", with(target(menu, "Menu"), {{"items", {{{"text", "1"}}, {{"text", "2"}}}}, {"position", 3}}));
    EXPECT_EQ(children(menu, "Menu"), (std::vector<std::string>{"MenuItem:B", "MenuItem:A", "MenuItem:x", "MenuItem:1",
                                                                "MenuItem:2", "MenuItem:y"}));

    // The menu has 6 items, so position 7 is refused, and the count afterwards shows that nothing
    // was added.
    EXPECT_EQ(error("insert", with(target(menu, "Menu"), {{"items", {{{"text", "z"}}}}, {"position", 7}})),
              "menu error: position 7 is past the end of the menu, which has 6 items");
    EXPECT_EQ(node(menu, MenuKind::Menu)->child_count(), 6u);
}

TEST_F(MenuCommands, TheFirstElementThatFailsEndsTheCallKeepingWhatCameBefore) {
    Json menu = create("Menu");
    // Elements are built and added one at a time with no rollback: A is already in the menu when
    // the accelerator of B fails, and C is never reached. A caller that gets an error must not
    // assume the menu is unchanged.
    EXPECT_EQ(error("append",
                    with(target(menu, "Menu"),
                         {{"items", {{{"text", "A"}}, {{"text", "B"}, {"accelerator", "Ctrl++K"}}, {{"text", "C"}}}}})),
              "menu error: Found empty token while parsing accelerator: Ctrl++K");
    EXPECT_EQ(children(menu, "Menu"), std::vector<std::string>{"MenuItem:A"});
    // A well-formed reference to a rid that does not exist gives the plain lookup error, without
    // the "menu error: " prefix.
    EXPECT_EQ(error("append", with(target(menu, "Menu"), {{"items", {Json::array({12345, "Check"})}}})),
              "The resource id 12345 is invalid.");
}

TEST_F(MenuCommands, SubmenusCannotEndUpInsideThemselves) {
    Json submenu = create("Submenu", {{"text", "S"}});
    const Json self = Json::array({submenu[0], "Submenu"});
    EXPECT_EQ(error("append", with(target(submenu, "Submenu"), {{"items", {self}}})),
              "menu error: a submenu cannot be placed inside itself");
    // The check has to look deeper than the element itself: T is a new submenu that holds S, so
    // adding T to S would make the loop S, T, S.
    EXPECT_EQ(error("append", with(target(submenu, "Submenu"), {{"items", {{{"text", "T"}, {"items", {self}}}}}})),
              "menu error: a submenu cannot be placed inside itself");
    // Neither refused call left anything attached, not even the new submenu T.
    EXPECT_EQ(node(submenu, MenuKind::Submenu)->child_count(), 0u);
}

TEST_F(MenuCommands, RemoveAndRemoveAt) {
    Json menu = create("Menu", {{"items", {{{"text", "a"}}, {{"text", "b"}}}}});
    // This item is live but was never put in a menu, so removing it must fail with a message of
    // its own and not as an invalid id.
    Json loose = create("MenuItem");
    Json items = ok("items", target(menu, "Menu"));

    // The rid from `items` differs from the one the item may have had before, but it leads to the
    // same node, so `remove` can find the item by it.
    EXPECT_EQ(ok("remove", with(target(menu, "Menu"), {{"item", Json::array({items[0][0], "MenuItem"})}})), nullptr);
    EXPECT_EQ(error("remove", with(target(menu, "Menu"), {{"item", Json::array({loose[0], "MenuItem"})}})),
              "menu error: the item is not in this menu");
    // Only b is left, at position 0, so position 1 is past the end. Here that is a null answer,
    // while `insert` reports such a position as an error.
    EXPECT_EQ(ok("remove_at", with(target(menu, "Menu"), {{"position", 1}})), nullptr);
    Json removed = ok("remove_at", with(target(menu, "Menu"), {{"position", 0}}));
    EXPECT_EQ(removed[1], items[1][1]);
    EXPECT_EQ(removed[2], "MenuItem");
    // A removed item stays usable through the rid in the answer, so the page can read it or place
    // it again.
    EXPECT_EQ(ok("text", target(removed, "MenuItem")), "b");
    EXPECT_TRUE(children(menu, "Menu").empty());
}

TEST_F(MenuCommands, ItemStateRoundTripsAndTellsThePlatform) {
    Json check = create("Check", {{"text", "c"}});
    const Json t = target(check, "Check");
    EXPECT_EQ(ok("set_text", with(t, {{"text", "renamed"}})), nullptr);
    EXPECT_EQ(ok("set_enabled", with(t, {{"enabled", false}})), nullptr);
    EXPECT_EQ(ok("set_checked", {{"rid", check[0]}, {"checked", true}}), nullptr);
    EXPECT_EQ(ok("text", t), "renamed");
    EXPECT_EQ(ok("is_enabled", t), false);
    EXPECT_EQ(ok("is_checked", {{"rid", check[0]}}), true);
    // Three setters ran, so three changes were recorded. Creating the item and reading its state
    // come before this count and must add nothing to it.
    EXPECT_EQ(h.platform().changed_menus().size(), 3u);
    // This compares pointers: the platform is told about the very node in the table, not a copy.
    EXPECT_EQ(h.platform().changed_menus().back(), node(check, MenuKind::Check));

    Json item = create("MenuItem");
    // `is_checked` has no kind argument and looks for a Check only, so the rid of a plain item
    // counts as invalid and not as an unexpected kind.
    EXPECT_EQ(error("is_checked", {{"rid", item[0]}}),
              fmt::format("The resource id {} is invalid.", item[0].get<ResourceId>()));
}

TEST_F(MenuCommands, AcceleratorsAreParsedOrRefusedAsMenuErrors) {
    Json item = create("MenuItem");
    const Json t = target(item, "MenuItem");
    EXPECT_EQ(ok("set_accelerator", with(t, {{"accelerator", "CmdOrCtrl+Shift+k"}})), nullptr);
    // The stored accelerator is shown in normal form: `CmdOrCtrl` becomes Ctrl and the lower-case
    // k becomes K.
    EXPECT_EQ(windows_display_text(node(item, MenuKind::Item)->accelerator().value()), "Ctrl+Shift+K");
    // Null takes the accelerator away; it is not an error and does not leave the old one in place.
    EXPECT_EQ(ok("set_accelerator", with(t, {{"accelerator", nullptr}})), nullptr);
    EXPECT_FALSE(node(item, MenuKind::Item)->accelerator());

    // The expected text of the last case comes from the parser itself, so that row only checks
    // that its message is passed on behind the prefix. The first two rows fix the wording.
    const std::pair<std::string, std::string> refused[] = {
        {"K+Shift",
         "Invalid accelerator format: \"K+Shift\", an accelerator should have the modifiers first "
         "and only "
         "one main key, for example: \"Shift + Alt + K\""},
        {"Ctrl++K", "Found empty token while parsing accelerator: Ctrl++K"},
        {"Ctrl+Foo", parse_accelerator("Ctrl+Foo").error()},
    };
    for (const auto& [text, message] : refused)
        EXPECT_EQ(error("set_accelerator", with(t, {{"accelerator", text}})), "menu error: " + message);
}

TEST_F(MenuCommands, IconsMustBeNativeNamesOrWellFormedRgba) {
    Json icon = create("Icon", {{"text", "i"}});
    const Json t = target(icon, "Icon");
    // `new` accepts these three bytes, so the fault can only show once the image is used as an
    // icon.
    Json short_image = h.ok_json("plugin:image|new", {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}});
    Json good_image = h.ok_json("plugin:image|new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}});
    const std::string bad_length = "menu error: image data length 3 does not match 1x1 RGBA (expected 4 bytes)";
    // An icon may come as an inline image or as a rid, and both get the same length check of width
    // x height x 4. The 65536x65536 case needs 17179869184 bytes, which does not fit in 32 bits: a
    // 32-bit product would wrap to 0 and match the empty data. Paths and raw bytes get messages
    // without a prefix.
    const std::pair<Json, std::string> refused[] = {
        {Json{{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}}, bad_length},
        {short_image, bad_length},
        {Json{{"rgba", Json::array()}, {"width", 65536}, {"height", 65536}},
         "menu error: image data length 0 does not match 65536x65536 RGBA (expected 17179869184 "
         "bytes)"},
        {"C:\\icons\\app.png", "expected RGBA image data, found a file path"},
        {Json::array({137, 80, 78, 71}), "expected RGBA image data, found raw bytes"},
        {Json{{"bogus", 1}},
         "invalid args `icon` for command `set_icon`: data did not match any variant of untagged "
         "enum MenuIcon"},
    };
    for (const auto& [value, message] : refused)
        EXPECT_EQ(error("set_icon", with(t, {{"icon", value}})), message) << value;
    // Checked after all the refusals, so it shows that none of them set an icon on the way.
    EXPECT_FALSE(node(icon, MenuKind::Icon)->icon());

    EXPECT_EQ(ok("set_icon", with(t, {{"icon", good_image}})), nullptr);
    // `std::get` throws if the icon is a native name, so this also checks that the rid was
    // resolved to an image.
    EXPECT_EQ(std::get<std::shared_ptr<const Image>>(*node(icon, MenuKind::Icon)->icon())->rgba(), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(ok("set_icon", with(t, {{"icon", nullptr}})), nullptr);
    EXPECT_FALSE(node(icon, MenuKind::Icon)->icon());

    Json menu = create("Menu");
    // The length check also covers icons nested in an element: first that of a new submenu, then
    // the one in the details of an About item.
    EXPECT_EQ(error("append", with(target(menu, "Menu"),
                                   {{"items", {{{"text", "S"}, {"items", Json::array()}, {"icon", short_image}}}}})),
              bad_length);
    EXPECT_EQ(
        error("append", with(target(menu, "Menu"), {{"items", {{{"item", {{"About", {{"icon", short_image}}}}}}}}})),
        bad_length);
}

TEST_F(MenuCommands, MacosRolesOnlyCheckTheRid) {
    for (std::string word : {"set_as_help_menu_for_nsapp", "set_as_windows_menu_for_nsapp"}) {
        // No entry has this rid, yet the call succeeds with null, so the rid is read but not
        // looked up. A value that is not a u32 is still refused.
        EXPECT_EQ(ok(word, {{"rid", 123456}}), nullptr);
        EXPECT_EQ(error(word, {{"rid", -1}}),
                  "invalid args `rid` for command `" + word + "`: invalid value: integer `-1`, expected u32");
    }
}

}  // namespace
}  // namespace vornex
