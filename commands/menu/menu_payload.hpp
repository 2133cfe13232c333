#pragma once
// What the page sends to build menus: the elements of "items", the icon argument and the options
// of `new`. Reading only checks the shape of the JSON; building the native objects (looking up
// ids, decoding icons, parsing accelerators) is menu_builder's job.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bridge/channel.hpp"
#include "commands/image_arg.hpp"
#include "platform/menu_model.hpp"
#include "support/args.hpp"

namespace vornex {

// A system icon name is tried before the image forms.
using IconArg = std::variant<NativeIcon, ImageArg>;

struct AboutPayload {
    std::optional<std::string> name, version, short_version;
    std::optional<std::vector<std::string>> authors;
    std::optional<std::string> comments, copyright, license, website, website_label, credits;
    std::optional<ImageArg> icon;
};

struct PredefinedValue {
    PredefinedKind kind = PredefinedKind::Separator;
    std::optional<AboutPayload> about;  // About only; absent when the page sent null
};

struct MenuElement;

// The element forms, in the order they are tried.
struct ExistingItemRef {
    ResourceId rid = 0;
    MenuKind kind = MenuKind::Item;
};
struct PredefinedPayload {
    PredefinedValue item;
    std::optional<std::string> text;
};
struct CheckPayload {
    std::optional<ChannelArg> handler;
    std::optional<std::string> id;
    std::string text;
    bool checked = false;
    std::optional<bool> enabled;
    std::optional<std::string> accelerator;
};
struct IconPayload {
    std::optional<ChannelArg> handler;
    std::optional<std::string> id;
    std::string text;
    IconArg icon;
    std::optional<bool> enabled;
    std::optional<std::string> accelerator;
};
struct SubmenuPayload {
    std::optional<std::string> id;
    std::string text;
    std::optional<bool> enabled;
    std::vector<MenuElement> items;
    std::optional<IconArg> icon;
};
struct ItemPayload {
    std::optional<ChannelArg> handler;
    std::optional<std::string> id;
    std::string text;
    std::optional<bool> enabled;
    std::optional<std::string> accelerator;
};

struct MenuElement {
    std::variant<ExistingItemRef, PredefinedPayload, CheckPayload, IconPayload, SubmenuPayload, ItemPayload> form;
};

// The options of `new`: every key optional; each kind uses some of them.
struct NewOptions {
    std::optional<std::string> id, text;
    std::optional<bool> enabled, checked;
    std::optional<std::string> accelerator;
    std::optional<PredefinedValue> item;
    std::optional<IconArg> icon;
    std::optional<std::vector<MenuElement>> items;
};

template <>
struct ArgReader<MenuKind> {
    static std::expected<MenuKind, std::string> read(const Json& value);
};
template <>
struct ArgReader<MenuElement> {
    static std::expected<MenuElement, std::string> read(const Json& value);
};
template <>
struct ArgReader<IconArg> {
    static std::expected<IconArg, std::string> read(const Json& value);
};
template <>
struct ArgReader<PredefinedValue> {
    static std::expected<PredefinedValue, std::string> read(const Json& value);
};
template <>
struct ArgReader<NewOptions> {
    static std::expected<NewOptions, std::string> read(const Json& value);
};
// The `[rid, kind]` of `remove`'s "item".
template <>
struct ArgReader<ExistingItemRef> {
    static std::expected<ExistingItemRef, std::string> read(const Json& value);
};

}  // namespace vornex
