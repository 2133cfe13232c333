// Reading menu elements: the forms are tried in a fixed order and the first that fits wins, so
// the shape of an object decides what it becomes.
#include "commands/menu/menu_payload.hpp"

#include <gtest/gtest.h>

#include "support/format.hpp"
#include "tests/support/expected_matchers.hpp"

namespace vornex {
namespace {

// The same text covers every way an element can fit no form, so it does not say which key was
// wrong. Only excess nesting has a message of its own. A bad child in the `items` of new menu
// options is reported with this text too.
constexpr std::string_view no_element_variant = "data did not match any variant of untagged enum MenuElement";

// The enumerators follow the order of the alternatives in the element's `form` variant, because
// the tests compare them with `form.index()`: Existing is 0 and Plain is 5. Reordering either side
// alone breaks the comparisons.
enum Form { Existing, Predefined, Check, Icon, Submenu, Plain };

TEST(MenuPayload, FirstFittingFormWins) {
    struct Case {
        Json element;
        std::optional<Form> form;  // none: no form fits
    };
    // A mistyped key that only one form needs rules out just that form: with `checked` set to
    // "yes" the element is no Check, but its text still makes it Plain. A mistyped `text`,
    // `accelerator` or `handler` leaves no form at all. Where several forms fit, the earlier one
    // wins, so an object with `checked`, `icon` and `items` is a Check.
    const std::vector<Case> cases = {
        {Json::array({12, "MenuItem"}), Existing},
        {Json::array({12, "Menu"}), Existing},  // refused later, when built
        {Json::array({12, "Button"}), std::nullopt},
        {Json::array({-1, "Check"}), std::nullopt},
        {Json::array({12, "Check", 1}), std::nullopt},
        {Json{{"item", "Copy"}}, Predefined},
        {Json{{"item", {{"About", nullptr}}}, {"text", "About us"}}, Predefined},
        {Json{{"item", {{"About", {{"name", "V"}, {"authors", {"a", "b"}}, {"icon", 5}}}}}}, Predefined},
        {Json{{"item", "About"}, {"text", "t"}}, Plain},  // About needs its data object
        {Json{{"item", "Copy"}, {"text", 5}}, std::nullopt},
        {Json{{"text", "A"}, {"checked", true}}, Check},
        {Json{{"text", "A"}, {"checked", false}, {"icon", "Add"}, {"items", Json::array()}}, Check},
        {Json{{"text", "A"}, {"icon", "Add"}}, Icon},
        {Json{{"text", "A"}, {"icon", "C:\\a.png"}}, Icon},  // a path: refused when built
        {Json{{"text", "A"}, {"icon", Json{{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}}}}, Icon},
        {Json{{"text", "A"}, {"icon", Json{{"width", 1}}}}, Plain},  // an unreadable icon is ignored
        {Json{{"text", "S"}, {"items", {{{"text", "a"}}, Json::array({3, "Icon"})}}}, Submenu},
        {Json{{"text", "S"}, {"items", {{{"bad", 1}}}}}, Plain},
        {Json{{"text", "A"}, {"checked", "yes"}}, Plain},
        {Json{{"text", "A"}, {"id", nullptr}, {"enabled", nullptr}, {"handler", "__CHANNEL__:4"}}, Plain},
        {Json{{"text", "A"}, {"handler", "__CHANNEL__:x"}}, std::nullopt},
        {Json{{"text", "A"}, {"accelerator", 5}}, std::nullopt},
        {Json{{"id", "x"}}, std::nullopt},
        {Json::object(), std::nullopt},
        {"A", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        auto read = ArgReader<MenuElement>::read(c.element);
        if (c.form) {
            ASSERT_TRUE(read) << c.element << ": " << read.error();
            EXPECT_EQ(read->form.index(), static_cast<std::size_t>(*c.form)) << c.element;
        } else {
            EXPECT_THAT(read, IsErrorWith(no_element_variant)) << c.element;
        }
    }
}

// Each submenu here also has a `text`, so it would pass as a plain item if its children merely
// failed to read. The depth error therefore has to end the whole read instead of counting as one
// more form that did not fit.
TEST(MenuPayload, NestingTooDeepIsRefusedRatherThanReadAsAPlainItem) {
    // `levels` submenus, each inside the one before, around one plain item.
    auto nest = [](std::size_t levels) {
        Json root{{"text", "leaf"}};
        Json* innermost = &root;
        for (std::size_t i = 0; i < levels; ++i) {
            *innermost = Json{{"text", "S"}, {"items", Json::array({Json{{"text", "leaf"}}})}};
            // Steps to the leaf just written, which the next pass replaces with another submenu.
            // Two levels give S holding S holding the leaf; zero levels give the leaf alone.
            innermost = &(*innermost)["items"][0];
        }
        return root;
    };
    // `max_menu_depth - 1` submenus plus the leaf make a chain of exactly `max_menu_depth`
    // elements, the deepest that is still read. One more submenu crosses the limit.
    auto fits = ArgReader<MenuElement>::read(nest(max_menu_depth - 1));
    ASSERT_TRUE(fits) << fits.error();
    EXPECT_EQ(fits->form.index(), static_cast<std::size_t>(Submenu));
    EXPECT_THAT(ArgReader<MenuElement>::read(nest(max_menu_depth)),
                IsErrorWith(fmt::format("menu elements nest more than {} levels deep", max_menu_depth)));
    // The limit has to stop the reader on the way down: a recursive walk to the bottom would need
    // stack for 100000 levels before it could refuse.
    EXPECT_FALSE(ArgReader<MenuElement>::read(nest(100000)));
}

TEST(MenuPayload, IconsTryNativeNamesBeforeImages) {
    // Native names are matched with their case: `Folder` is one, while `folder` is not and falls
    // through to an image path.
    auto native = ArgReader<IconArg>::read("Folder");
    ASSERT_TRUE(native);
    EXPECT_EQ(std::get<NativeIcon>(*native).name, "Folder");
    auto path = ArgReader<IconArg>::read("folder");
    ASSERT_TRUE(path);
    EXPECT_TRUE(std::holds_alternative<ImagePath>(std::get<ImageArg>(*path)));
    EXPECT_THAT(ArgReader<IconArg>::read(true),
                IsErrorWith("data did not match any variant of untagged enum MenuIcon"));
}

TEST(MenuPayload, NewOptionsRefuseAnyMistypedKey) {
    struct Case {
        Json options;
        std::string error;
    };
    // Each key is read on its own here, with no other form to fall back to, so the error names the
    // offending value. A mistyped `checked` is refused, although a menu element with the same
    // mistake and a text becomes a plain item.
    const std::vector<Case> cases = {
        {Json{{"text", 5}}, "invalid type: integer `5`, expected a string"},
        {Json{{"checked", "no"}}, "invalid type: string \"no\", expected a boolean"},
        {Json{{"item", "Paste2"}}, "invalid value: string \"Paste2\", expected a predefined menu item"},
        {Json{{"icon", false}}, "data did not match any variant of untagged enum MenuIcon"},
        {Json{{"items", {{{"x", 1}}}}}, std::string(no_element_variant)},
        {Json{{"items", 3}}, "invalid type: integer `3`, expected a sequence"},
        {Json::array(), "invalid type: sequence, expected menu options"},
    };
    for (const auto& c : cases) EXPECT_THAT(ArgReader<NewOptions>::read(c.options), IsErrorWith(c.error)) << c.options;

    // An explicit null counts as an absent key, so `text` stays empty without an error.
    auto full = ArgReader<NewOptions>::read(Json{{"id", "m"}, {"text", nullptr}, {"items", {{{"item", "Cut"}}}}});
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->id, "m");
    EXPECT_FALSE(full->text);
    EXPECT_EQ(full->items->size(), 1u);
}

}  // namespace
}  // namespace vornex
