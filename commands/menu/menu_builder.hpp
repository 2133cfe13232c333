#pragma once
// Turns what the page sent (menu_payload.hpp) into menu nodes: existing items are looked up in
// the calling web view's table, icons resolved and checked, accelerators parsed. Handler channels
// are collected rather than registered, so that an element that fails leaves none behind.
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "commands/menu/menu_payload.hpp"
#include "platform/menu_model.hpp"
#include "platform/resource_table.hpp"

namespace vornex {

struct PendingHandler {
    std::shared_ptr<MenuNode> item;
    ChannelArg channel;
};

class MenuBuilder {
public:
    explicit MenuBuilder(const ResourceTable& table) : table_(table) {}

    // One element of "items". Errors are the texts the page receives.
    std::expected<std::shared_ptr<MenuNode>, std::string> build(const MenuElement& element);
    // The object of `new`, from the options its kind uses.
    std::expected<std::shared_ptr<MenuNode>, std::string> build_new(MenuKind kind, const NewOptions& options);

    // The handlers of everything built so far, taken out of the builder.
    std::vector<PendingHandler> take_handlers() { return std::exchange(handlers_, {}); }

    // A label as a menu shows it: at most limits::menu_text_bytes, without the controls that
    // reorder text (a label "Labels \u202Eevil" would read as something it does not say).
    static std::expected<std::string, std::string> label(std::string text);
    static std::expected<std::optional<std::string>, std::string> label(std::optional<std::string> text);
    // An item id the page chose: at most limits::menu_text_bytes.
    static std::expected<std::optional<std::string>, std::string> item_id(std::optional<std::string> id);

    // Shared with the item commands (set_accelerator, set_icon).
    static std::expected<std::optional<Accelerator>, std::string> accelerator(const std::optional<std::string>& text);
    std::expected<MenuIcon, std::string> icon(const IconArg& arg) const;

private:
    std::expected<std::shared_ptr<MenuNode>, std::string> existing(const ExistingItemRef& ref) const;
    std::expected<std::shared_ptr<MenuNode>, std::string> predefined(const PredefinedValue& value,
                                                                     std::optional<std::string> text) const;
    std::expected<std::shared_ptr<MenuNode>, std::string> item(MenuKind kind, std::optional<std::string> id,
                                                               std::string text, std::optional<bool> enabled,
                                                               const std::optional<std::string>& accelerator);
    // Builds each element and adds it to `parent`, in order.
    std::expected<void, std::string> fill(MenuNode& parent, const std::vector<MenuElement>& elements);
    void remember(const std::optional<ChannelArg>& handler, const std::shared_ptr<MenuNode>& node);

    const ResourceTable& table_;
    std::vector<PendingHandler> handlers_;
};

}  // namespace vornex
