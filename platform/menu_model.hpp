#pragma once
// The portable menu model: menus, submenus and items as the page builds them. A backend reads it
// (children, kind, id, text, enabled, checked, accelerator, icon) to show a native menu, and is
// told through `Platform::menu_changed` when a node it shows has changed.
//
// Nodes are shared: one item may sit in several menus and in several resource tables at once.
// Every accessor takes one process-wide model lock, so a node may be read or released on any
// thread.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/image.hpp"
#include "platform/resource_table.hpp"
#include "support/accelerator.hpp"

namespace vornex {

enum class MenuKind { Menu, Submenu, Item, Predefined, Check, Icon };

// The wire names: "Menu", "Submenu", "MenuItem", "Predefined", "Check", "Icon".
std::string_view menu_kind_name(MenuKind kind);
std::optional<MenuKind> menu_kind_from_name(std::string_view name);
// The kind a node of this menu kind has in a resource table.
ResourceKind resource_kind_of(MenuKind kind);

enum class PredefinedKind {
    Separator,
    Copy,
    Cut,
    Paste,
    SelectAll,
    Undo,
    Redo,
    Minimize,
    Maximize,
    Fullscreen,
    Hide,
    HideOthers,
    ShowAll,
    CloseWindow,
    Quit,
    Services,
    About,
};

// The wire names ("Separator", "SelectAll", ...), and the Windows label used when the page gives
// none ("&Copy"; '&' marks the access key). A separator has no label.
std::string_view predefined_name(PredefinedKind kind);
std::optional<PredefinedKind> predefined_from_name(std::string_view name);
std::string_view default_label(PredefinedKind kind);

// What the About entry shows.
struct AboutMetadata {
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::string> short_version;
    std::optional<std::vector<std::string>> authors;
    std::optional<std::string> comments;
    std::optional<std::string> copyright;
    std::optional<std::string> license;
    std::optional<std::string> website;
    std::optional<std::string> website_label;
    std::optional<std::string> credits;
    std::shared_ptr<const Image> icon;  // length already checked
};

// A system icon by name ("Add", "Folder", ...), or an RGBA image whose length has been checked.
struct NativeIcon {
    std::string name;
    bool operator==(const NativeIcon&) const = default;
};
bool is_native_icon_name(std::string_view name);
using MenuIcon = std::variant<NativeIcon, std::shared_ptr<const Image>>;

// Submenus nest at most this many levels below a menu; deeper structures are refused so that no
// recursive walk over the model (a backend's, or the release of a node) can exhaust the stack.
inline constexpr std::size_t max_menu_depth = 32;

class MenuNode : public Resource {
public:
    // Every node takes the next value of the process-wide counter (from 1000); its id is `id`
    // when given, otherwise that value in decimal.
    static std::shared_ptr<MenuNode> create(MenuKind kind, std::optional<std::string> id = std::nullopt);
    static std::shared_ptr<MenuNode> create_predefined(PredefinedKind item, std::optional<std::string> text,
                                                       std::optional<AboutMetadata> about = std::nullopt);
    ~MenuNode() override;
    MenuNode(const MenuNode&) = delete;
    MenuNode& operator=(const MenuNode&) = delete;

    ResourceKind resource_kind() const override;

    // Fixed at creation.
    MenuKind kind() const { return kind_; }
    const std::string& id() const { return id_; }
    std::optional<PredefinedKind> predefined() const { return predefined_; }
    const std::optional<AboutMetadata>& about() const { return about_; }

    std::string text() const;
    void set_text(std::string text);
    bool enabled() const;
    void set_enabled(bool enabled);
    bool checked() const;
    void set_checked(bool checked);
    // What the user's activating this item does to the model: a check item flips, on every
    // system alike. Answers whether the node changed, so that a backend showing it redraws.
    bool apply_activation();
    std::optional<Accelerator> accelerator() const;
    void set_accelerator(std::optional<Accelerator> accelerator);
    std::optional<MenuIcon> icon() const;
    void set_icon(std::optional<MenuIcon> icon);

    // Children in menu order (Menu and Submenu only hold any).
    std::vector<std::shared_ptr<MenuNode>> children() const;
    std::size_t child_count() const;
    // The entries that showing this node builds (see `entries_`).
    std::size_t entry_count() const;
    // The first direct child whose id is `id`.
    std::shared_ptr<MenuNode> find_child(std::string_view id) const;

    // Adds `child` at `index` (none: at the end). Refuses a Menu, an index past the end, a node
    // that would end up inside itself, nesting deeper than max_menu_depth, and a tree that would
    // show more than limits::menu_entries entries; the error is the menu layer's message.
    std::expected<void, std::string> insert(std::optional<std::size_t> index, std::shared_ptr<MenuNode> child);
    std::expected<void, std::string> append(std::shared_ptr<MenuNode> child) {
        return insert(std::nullopt, std::move(child));
    }
    // Takes out the first occurrence of `child`; false when it is not a child.
    bool remove(const MenuNode& child);
    // Takes out the child at `index`; none when the index holds none.
    std::shared_ptr<MenuNode> remove_at(std::size_t index);

private:
    MenuNode(MenuKind kind, std::string id);

    const MenuKind kind_;
    const std::string id_;
    std::optional<PredefinedKind> predefined_;
    std::optional<AboutMetadata> about_;

    // Guarded by the model lock.
    std::string text_;
    bool enabled_ = true;
    bool checked_ = false;
    std::optional<Accelerator> accelerator_;
    std::optional<MenuIcon> icon_;
    std::vector<std::shared_ptr<MenuNode>> children_;
    std::vector<MenuNode*> parents_;  // one entry per place this node holds in a parent
    // The entries that showing this node builds: itself and, for every place below it, the
    // entries of what sits there (a submenu placed twice counts twice). At most limits::menu_entries.
    std::size_t entries_ = 1;

    friend struct MenuGraph;
};

}  // namespace vornex
