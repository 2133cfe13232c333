/*
 * Turns the JSON arguments of the menu commands into typed payloads. Menu elements carry no tag,
 * so read_element tries one form after another and takes the first that fits; submenus lead back
 * into it for their own items, with a depth count that stops runaway nesting. The ArgReader
 * functions at the end are the way in, and the helpers call ArgReader in turn for single members.
 * A misfit moves on to the next form, while a fatal error ends the read.
 */
#include "commands/menu/menu_payload.hpp"

#include "support/format.hpp"

namespace vornex {
namespace {

constexpr std::string_view menu_element_name = "MenuElement";
constexpr std::string_view menu_icon_name = "MenuIcon";

// A form that does not fit lets the next form be tried; a fatal error (nesting too deep) ends
// the whole read, so a deep structure is refused rather than read as something else.
struct ReadError {
    std::string reason;
    bool fatal = false;
};
// Read around an optional has three outcomes: a value, an empty optional for a form that does not
// fit, and an error. The element list and submenu readers keep the error for fatal cases.
template <class T>
using Read = std::expected<T, ReadError>;

// A member that may be absent or null: nothing when present but of the wrong shape.
template <class T>
std::optional<std::optional<T>> optional_member(const Json& object, std::string_view key) {
    // One result object built in place: GCC 12 misreads the nested optionals' copies as
    // uninitialised at -O2.
    std::optional<std::optional<T>> result;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        // Absent or null: the outer optional is set and the inner one empty, which callers take as
        // a fit. An empty outer one means the value was refused.
        result.emplace();
    } else if (auto value = ArgReader<T>::read(*it)) {
        result.emplace(std::move(*value));
    }
    return result;
}

// An absent key and a refused value look the same to the caller. Null gets no special treatment
// here and goes to the reader.
template <class T>
std::optional<T> required_member(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    auto value = ArgReader<T>::read(*it);
    if (!value) return std::nullopt;
    return std::move(*value);
}

// Reads the members every item form shares: handler, id, text, enabled, accelerator.
template <class Payload>
bool read_item_members(const Json& object, Payload& out) {
    // All members are read before the first is written, so `out` is untouched when one does not
    // fit. Only text must be present.
    auto handler = optional_member<ChannelArg>(object, "handler");
    auto id = optional_member<std::string>(object, "id");
    auto text = required_member<std::string>(object, "text");
    auto enabled = optional_member<bool>(object, "enabled");
    auto accelerator = optional_member<std::string>(object, "accelerator");
    if (!handler || !id || !text || !enabled || !accelerator) return false;
    out.handler = *handler;
    out.id = std::move(*id);
    out.text = std::move(*text);
    out.enabled = *enabled;
    out.accelerator = std::move(*accelerator);
    return true;
}

// No member is required: `{}` gives a payload with nothing filled in, but one member of the wrong
// shape rejects the whole object.
std::optional<AboutPayload> read_about(const Json& object) {
    AboutPayload about;
    auto read_text = [&](std::string_view key, std::optional<std::string>& out) {
        auto value = optional_member<std::string>(object, key);
        if (value) out = std::move(*value);
        return value.has_value();
    };
    bool fits = read_text("name", about.name) && read_text("version", about.version) &&
                read_text("shortVersion", about.short_version) && read_text("comments", about.comments) &&
                read_text("copyright", about.copyright) && read_text("license", about.license) &&
                read_text("website", about.website) && read_text("websiteLabel", about.website_label) &&
                read_text("credits", about.credits);
    auto authors = optional_member<std::vector<std::string>>(object, "authors");
    auto icon = optional_member<ImageArg>(object, "icon");
    if (!fits || !authors || !icon) return std::nullopt;
    about.authors = std::move(*authors);
    about.icon = std::move(*icon);
    return about;
}

// Kinds without data come as a bare string; About comes as an object with that single key, holding
// null or the details. So `{"About": null}` fits, while `"About"` alone or a second key beside it
// does not.
std::optional<PredefinedValue> read_predefined_value(const Json& value) {
    if (value.is_string()) {
        auto kind = predefined_from_name(value.get_ref<const std::string&>());
        if (!kind || *kind == PredefinedKind::About) return std::nullopt;
        return PredefinedValue{*kind, std::nullopt};
    }
    if (!value.is_object() || value.size() != 1 || !value.contains("About")) return std::nullopt;
    const Json& data = value.at("About");
    if (data.is_null()) return PredefinedValue{PredefinedKind::About, std::nullopt};
    if (!data.is_object()) return std::nullopt;
    auto about = read_about(data);
    if (!about) return std::nullopt;
    return PredefinedValue{PredefinedKind::About, std::move(*about)};
}

// Takes exactly two elements, such as `[12, "Submenu"]`. Nothing is looked up, so the rid may name
// no entry; that shows only when the reference is used.
std::optional<ExistingItemRef> read_existing(const Json& value) {
    if (!value.is_array() || value.size() != 2) return std::nullopt;
    auto rid = ArgReader<ResourceId>::read(value[0]);
    auto kind = ArgReader<MenuKind>::read(value[1]);
    if (!rid || !kind) return std::nullopt;
    return ExistingItemRef{*rid, *kind};
}

std::optional<PredefinedPayload> read_predefined(const Json& object) {
    auto item = required_member<PredefinedValue>(object, "item");
    auto text = optional_member<std::string>(object, "text");
    if (!item || !text) return std::nullopt;
    return PredefinedPayload{std::move(*item), std::move(*text)};
}

// The required `checked` sets this form apart from a plain item, which has the same other members.
// Without it the object is left to the forms tried later.
std::optional<CheckPayload> read_check(const Json& object) {
    CheckPayload payload;
    auto checked = required_member<bool>(object, "checked");
    if (!checked || !read_item_members(object, payload)) return std::nullopt;
    payload.checked = *checked;
    return payload;
}

std::optional<IconPayload> read_icon_item(const Json& object) {
    IconPayload payload;
    auto icon = required_member<IconArg>(object, "icon");
    if (!icon || !read_item_members(object, payload)) return std::nullopt;
    payload.icon = std::move(*icon);
    return payload;
}

// Asks for text alone and ignores members it does not know, so it would also take a check item as
// plain. That is why read_element has to try it last.
std::optional<ItemPayload> read_plain(const Json& object) {
    ItemPayload payload;
    if (!read_item_members(object, payload)) return std::nullopt;
    return payload;
}

// Declared early because the readers call each other in a ring: read_element, read_submenu,
// read_elements and back.
Read<MenuElement> read_element(const Json& value, std::size_t depth);

// Every element of `value` in order: nothing when one does not fit.
Read<std::optional<std::vector<MenuElement>>> read_elements(const Json& value, std::size_t depth) {
    if (!value.is_array()) return std::nullopt;
    std::vector<MenuElement> elements;
    elements.reserve(value.size());
    for (const auto& element : value) {
        auto read = read_element(element, depth);
        if (!read) {
            // Only a fatal error travels on up. Another misfit makes the list as a whole not fit,
            // so one bad element rejects the submenu around it.
            if (read.error().fatal) return std::unexpected(std::move(read.error()));
            return std::nullopt;
        }
        elements.push_back(std::move(*read));
    }
    return elements;
}

Read<std::optional<SubmenuPayload>> read_submenu(const Json& object, std::size_t depth) {
    auto items_member = object.find("items");
    if (items_member == object.end()) return std::nullopt;
    // Items are read before the other members, so excessive nesting is reported even if text is
    // missing. read_elements returns no other kind of error, hence the plain forwarding below.
    auto items = read_elements(*items_member, depth + 1);
    if (!items) return std::unexpected(std::move(items.error()));
    auto id = optional_member<std::string>(object, "id");
    auto text = required_member<std::string>(object, "text");
    auto enabled = optional_member<bool>(object, "enabled");
    auto icon = optional_member<IconArg>(object, "icon");
    if (!*items || !id || !text || !enabled || !icon) return std::nullopt;
    return SubmenuPayload{std::move(*id), std::move(*text), *enabled, std::move(**items), std::move(*icon)};
}

Read<MenuElement> read_element(const Json& value, std::size_t depth) {
    // Tested before the value is looked at, which bounds the recursion. Depth starts at 1 and
    // grows by one per submenu: with a limit of 3, say, an element at depth 3 is read and one at
    // depth 4 refused.
    if (depth > max_menu_depth)
        return std::unexpected(
            ReadError{fmt::format("menu elements nest more than {} levels deep", max_menu_depth), true});
    if (auto existing = read_existing(value)) return MenuElement{*existing};
    if (value.is_object()) {
        if (auto predefined = read_predefined(value)) return MenuElement{std::move(*predefined)};
        if (auto check = read_check(value)) return MenuElement{std::move(*check)};
        if (auto icon = read_icon_item(value)) return MenuElement{std::move(*icon)};
        auto submenu = read_submenu(value, depth);
        if (!submenu) return std::unexpected(std::move(submenu.error()));
        if (*submenu) return MenuElement{std::move(**submenu)};
        if (auto plain = read_plain(value)) return MenuElement{std::move(*plain)};
    }
    return std::unexpected(ReadError{no_variant_matched(menu_element_name)});
}

// Reads one option: a wrong shape is the whole call's error.
template <class T>
bool read_option(const Json& object, std::string_view key, std::optional<T>& out, std::string& error) {
    // Absent and null both succeed and leave `out` as it was. Unlike optional_member, a refusal
    // keeps the reader's own message.
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    auto value = ArgReader<T>::read(*it);
    if (!value) {
        error = std::move(value.error());
        return false;
    }
    out = std::move(*value);
    return true;
}

}  // namespace

std::expected<MenuKind, std::string> ArgReader<MenuKind>::read(const Json& value) {
    // get_ref throws on a value of another type, so the string test has to come first.
    if (!value.is_string()) return std::unexpected(invalid_type(value, "a menu item kind"));
    auto kind = menu_kind_from_name(value.get_ref<const std::string&>());
    if (!kind)
        return std::unexpected(
            fmt::format("unknown variant `{}`, expected one of `Menu`, `MenuItem`, `Predefined`, "
                        "`Submenu`, `Check`, `Icon`",
                        value.get_ref<const std::string&>()));
    return *kind;
}

std::expected<MenuElement, std::string> ArgReader<MenuElement>::read(const Json& value) {
    auto element = read_element(value, 1);
    if (!element) return std::unexpected(std::move(element.error().reason));
    return std::move(*element);
}

std::expected<IconArg, std::string> ArgReader<IconArg>::read(const Json& value) {
    // A string that is no native icon name is still offered to the image reader. If that refuses
    // it too, its reason gives way to the general message.
    if (value.is_string() && is_native_icon_name(value.get_ref<const std::string&>()))
        return NativeIcon{value.get<std::string>()};
    auto image = ArgReader<ImageArg>::read(value);
    if (!image) return std::unexpected(no_variant_matched(menu_icon_name));
    return std::move(*image);
}

std::expected<PredefinedValue, std::string> ArgReader<PredefinedValue>::read(const Json& value) {
    auto predefined = read_predefined_value(value);
    if (!predefined) return std::unexpected(invalid_value(value, "a predefined menu item"));
    return std::move(*predefined);
}

std::expected<ExistingItemRef, std::string> ArgReader<ExistingItemRef>::read(const Json& value) {
    auto existing = read_existing(value);
    if (!existing) return std::unexpected(invalid_type(value, "a `[rid, kind]` menu item reference"));
    return *existing;
}

std::expected<NewOptions, std::string> ArgReader<NewOptions>::read(const Json& value) {
    if (!value.is_object()) return std::unexpected(invalid_type(value, "menu options"));
    NewOptions options;
    std::string error;
    // Stops at the first option that does not fit, so `error` holds that option's message.
    bool fits = read_option(value, "id", options.id, error) && read_option(value, "text", options.text, error) &&
                read_option(value, "enabled", options.enabled, error) &&
                read_option(value, "checked", options.checked, error) &&
                read_option(value, "accelerator", options.accelerator, error) &&
                read_option(value, "item", options.item, error) && read_option(value, "icon", options.icon, error);
    if (!fits) return std::unexpected(std::move(error));
    if (auto items = value.find("items"); items != value.end() && !items->is_null()) {
        if (!items->is_array()) return std::unexpected(invalid_type(*items, "a sequence"));
        auto elements = read_elements(*items, 1);
        if (!elements) return std::unexpected(std::move(elements.error().reason));
        // The array test is already done, so an empty result here can only mean an element that
        // fits no form.
        if (!*elements) return std::unexpected(no_variant_matched(menu_element_name));
        options.items = std::move(**elements);
    }
    return options;
}

}  // namespace vornex
