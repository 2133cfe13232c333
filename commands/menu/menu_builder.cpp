/*
 * Builds menu nodes from the page's descriptions and answers bad input with an error text. An
 * element goes through build, which picks a branch by the form it was sent in; a submenu runs its
 * own elements back through build by way of fill, so nesting is handled by recursion. Text, ids,
 * accelerators and icons are checked before the node that uses them is created. Handlers collect
 * in handlers_ along the way, and the caller takes them out once the build has succeeded.
 */
#include "commands/menu/menu_builder.hpp"

#include <array>

#include "commands/menu/menu_replies.hpp"
#include "support/limits.hpp"

namespace vornex {
namespace {

using menu_replies::menu_error;

std::expected<std::shared_ptr<const Image>, std::string> drawable_image(const ImageArg& arg,
                                                                        const ResourceTable& table) {
    auto image = resolve_image(arg, table);
    if (!image) return std::unexpected(image.error());
    // RGBA takes four bytes a pixel, so a 16 by 16 image needs 1024. The length is checked here,
    // before a menu can hold the image.
    if (auto length = check_rgba_length(**image); !length) return std::unexpected(menu_error(length.error()));
    return image;
}

std::string too_long(std::string_view what) {
    return menu_error(fmt::format("{} can have at most {} bytes", what, limits::menu_text_bytes));
}

// The directional formatting characters in UTF-8: ALM, LRM, RLM, LRE to RLO, LRI to PDI.
constexpr std::array<std::string_view, 12> direction_controls = {
    "\xD8\x9C",     "\xE2\x80\x8E", "\xE2\x80\x8F", "\xE2\x80\xAA", "\xE2\x80\xAB", "\xE2\x80\xAC",
    "\xE2\x80\xAD", "\xE2\x80\xAE", "\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9",
};

std::string without_direction_controls(std::string text) {
    // After an erase the search resumes at the same offset, because the bytes that followed have
    // moved down to it. In "a", LRM, LRM, "b" the first match is at 1, the next is at 1 again, and
    // "ab" is left. Whole UTF-8 sequences are compared, so in valid text no other character loses
    // a byte.
    for (auto control : direction_controls)
        for (auto at = text.find(control); at != std::string::npos; at = text.find(control, at))
            text.erase(at, control.size());
    return text;
}

}  // namespace

std::expected<std::string, std::string> MenuBuilder::label(std::string text) {
    // The limit counts bytes, not characters, and applies before the controls are removed: a text
    // over it is refused even if stripping would have brought it under.
    if (text.size() > limits::menu_text_bytes) return std::unexpected(too_long("a label"));
    return without_direction_controls(std::move(text));
}

std::expected<std::optional<std::string>, std::string> MenuBuilder::label(std::optional<std::string> text) {
    // No text is a success holding nullopt, so a caller can tell it from a refused label and from
    // an empty one.
    if (!text) return std::optional<std::string>{};
    auto checked = label(std::move(*text));
    if (!checked) return std::unexpected(checked.error());
    return std::optional<std::string>{std::move(*checked)};
}

// The id is returned unchanged: Menus finds the handler by it, so altering a byte here would give
// the item an id the page did not choose.
std::expected<std::optional<std::string>, std::string> MenuBuilder::item_id(std::optional<std::string> id) {
    if (id && id->size() > limits::menu_text_bytes) return std::unexpected(too_long("an item id"));
    return id;
}

std::expected<std::optional<Accelerator>, std::string> MenuBuilder::accelerator(
    const std::optional<std::string>& text) {
    // No text means no shortcut; an empty string is not the same and goes to the parser.
    if (!text) return std::optional<Accelerator>{};
    auto parsed = parse_accelerator(*text);
    if (!parsed) return std::unexpected(menu_error(parsed.error()));
    return std::optional<Accelerator>{*parsed};
}

std::expected<MenuIcon, std::string> MenuBuilder::icon(const IconArg& arg) const {
    if (const auto* native = std::get_if<NativeIcon>(&arg)) return MenuIcon{*native};
    // std::get throws if IconArg holds anything besides these two types, so a new alternative
    // needs its own branch above.
    auto image = drawable_image(std::get<ImageArg>(arg), table_);
    if (!image) return std::unexpected(image.error());
    return MenuIcon{std::move(*image)};
}

void MenuBuilder::remember(const std::optional<ChannelArg>& handler, const std::shared_ptr<MenuNode>& node) {
    if (handler) handlers_.push_back({node, *handler});
}

std::expected<std::shared_ptr<MenuNode>, std::string> MenuBuilder::existing(const ExistingItemRef& ref) const {
    // A Menu is refused as an element before the table is asked. Other kinds are looked up, and as
    // nothing is created no handler is remembered.
    if (ref.kind == MenuKind::Menu) return std::unexpected(std::string(menu_replies::unexpected_kind));
    return table_.get<MenuNode>(ref.rid, resource_kind_of(ref.kind));
}

std::expected<std::shared_ptr<MenuNode>, std::string> MenuBuilder::predefined(const PredefinedValue& value,
                                                                              std::optional<std::string> text) const {
    auto shown = label(std::move(text));
    if (!shown) return std::unexpected(shown.error());
    std::optional<AboutMetadata> about;
    if (value.kind == PredefinedKind::About) {
        // An About entry gets metadata even when the page sent none; other kinds pass nullopt on
        // and ignore value.about.
        about.emplace();
        if (const auto& sent = value.about) {
            about->name = sent->name;
            about->version = sent->version;
            about->short_version = sent->short_version;
            about->authors = sent->authors;
            about->comments = sent->comments;
            about->copyright = sent->copyright;
            about->license = sent->license;
            about->website = sent->website;
            about->website_label = sent->website_label;
            about->credits = sent->credits;
            if (sent->icon) {
                auto image = drawable_image(*sent->icon, table_);
                if (!image) return std::unexpected(image.error());
                about->icon = std::move(*image);
            }
        }
    }
    return MenuNode::create_predefined(value.kind, std::move(*shown), std::move(about));
}

std::expected<std::shared_ptr<MenuNode>, std::string> MenuBuilder::item(
    MenuKind kind, std::optional<std::string> id, std::string text, std::optional<bool> enabled,
    const std::optional<std::string>& accelerator_text) {
    // Whatever can be refused is checked before the node is created, so a failure leaves no
    // half-set item. With several faults the accelerator is reported first, then the id, then the
    // label.
    auto shortcut = accelerator(accelerator_text);
    if (!shortcut) return std::unexpected(shortcut.error());
    auto own_id = item_id(std::move(id));
    if (!own_id) return std::unexpected(own_id.error());
    auto shown = label(std::move(text));
    if (!shown) return std::unexpected(shown.error());
    auto node = MenuNode::create(kind, std::move(*own_id));
    node->set_text(std::move(*shown));
    node->set_enabled(enabled.value_or(true));
    node->set_accelerator(*shortcut);
    return node;
}

// Stops at the first failure. Handlers of earlier siblings then remain in handlers_, which is why
// take_handlers must only follow a successful build.
std::expected<void, std::string> MenuBuilder::fill(MenuNode& parent, const std::vector<MenuElement>& elements) {
    for (const auto& element : elements) {
        auto child = build(element);
        if (!child) return std::unexpected(child.error());
        if (auto added = parent.append(*child); !added) return std::unexpected(menu_error(added.error()));
    }
    return {};
}

std::expected<std::shared_ptr<MenuNode>, std::string> MenuBuilder::build(const MenuElement& element) {
    using Result = std::expected<std::shared_ptr<MenuNode>, std::string>;
    return std::visit(
        [&]<class Form>(const Form& form) -> Result {
            if constexpr (std::is_same_v<Form, ExistingItemRef>) {
                return existing(form);
            } else if constexpr (std::is_same_v<Form, PredefinedPayload>) {
                return predefined(form.item, form.text);
            } else if constexpr (std::is_same_v<Form, SubmenuPayload>) {
                std::optional<MenuIcon> picture;
                if (form.icon) {
                    auto resolved = icon(*form.icon);
                    if (!resolved) return std::unexpected(resolved.error());
                    picture = std::move(*resolved);
                }
                auto own_id = item_id(form.id);
                if (!own_id) return std::unexpected(own_id.error());
                auto shown = label(form.text);
                if (!shown) return std::unexpected(shown.error());
                // A submenu takes no handler of its own; its items remember theirs while fill
                // builds them. If one fails, this node is dropped along with the children appended
                // so far.
                auto node = MenuNode::create(MenuKind::Submenu, std::move(*own_id));
                node->set_text(std::move(*shown));
                node->set_enabled(form.enabled.value_or(true));
                node->set_icon(std::move(picture));
                if (auto filled = fill(*node, form.items); !filled) return std::unexpected(filled.error());
                return node;
            } else {
                // The remaining forms share item(), so a new payload that lands here must have id,
                // text, enabled, accelerator and handler members.
                std::optional<MenuIcon> picture;
                if constexpr (std::is_same_v<Form, IconPayload>) {
                    auto resolved = icon(form.icon);
                    if (!resolved) return std::unexpected(resolved.error());
                    picture = std::move(*resolved);
                }
                constexpr MenuKind kind = std::is_same_v<Form, CheckPayload>  ? MenuKind::Check
                                          : std::is_same_v<Form, IconPayload> ? MenuKind::Icon
                                                                              : MenuKind::Item;
                auto node = item(kind, form.id, form.text, form.enabled, form.accelerator);
                if (!node) return node;
                if constexpr (std::is_same_v<Form, CheckPayload>) (*node)->set_checked(form.checked);
                (*node)->set_icon(std::move(picture));
                remember(form.handler, *node);
                return node;
            }
        },
        element.form);
}

std::expected<std::shared_ptr<MenuNode>, std::string> MenuBuilder::build_new(MenuKind kind, const NewOptions& options) {
    // The empty fallback serves the kinds that need a string. Predefined gets options.text itself,
    // so that a missing text stays missing.
    const auto text = options.text.value_or(std::string());
    std::optional<MenuIcon> picture;
    // Other kinds ignore the option, so an unusable icon cannot fail them.
    if (options.icon && (kind == MenuKind::Icon || kind == MenuKind::Submenu)) {
        auto resolved = icon(*options.icon);
        if (!resolved) return std::unexpected(resolved.error());
        picture = std::move(*resolved);
    }
    switch (kind) {
        case MenuKind::Predefined:
            if (!options.item) return std::unexpected(menu_error("a Predefined item needs the `item` option"));
            return predefined(*options.item, options.text);
        case MenuKind::Menu:
        case MenuKind::Submenu: {
            auto own_id = item_id(options.id);
            if (!own_id) return std::unexpected(own_id.error());
            auto shown = label(text);
            if (!shown) return std::unexpected(shown.error());
            auto node = MenuNode::create(kind, std::move(*own_id));
            if (kind == MenuKind::Submenu) {
                node->set_text(std::move(*shown));
                node->set_enabled(options.enabled.value_or(true));
                node->set_icon(std::move(picture));
            }
            if (options.items)
                if (auto filled = fill(*node, *options.items); !filled) return std::unexpected(filled.error());
            return node;
        }
        case MenuKind::Item:
        case MenuKind::Check:
        case MenuKind::Icon: {
            auto node = item(kind, options.id, text, options.enabled, options.accelerator);
            if (!node) return node;
            if (kind == MenuKind::Check) (*node)->set_checked(options.checked.value_or(false));
            (*node)->set_icon(std::move(picture));
            return node;
        }
    }
    // Reached only by a kind value that no case names.
    return std::unexpected(std::string(menu_replies::unexpected_kind));
}

}  // namespace vornex
