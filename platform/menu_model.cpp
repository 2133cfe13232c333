/*
 * Holds the menu tree and the tables that translate menu kinds, predefined items and icon names to
 * and from text. Nodes own their children through shared pointers and point back to their parents
 * with raw ones, so one submenu can sit in several places. Each node also stores a count of
 * entries, which insertion and removal update in the node and everything above it. One lock shared
 * by all nodes guards the links, the counts and the changeable properties, because a single edit
 * can touch many nodes.
 */
#include "platform/menu_model.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "support/format.hpp"
#include "support/limits.hpp"

namespace vornex {
namespace {

// Recursive: releasing a node releases its children, which take the lock again. Never destroyed,
// so that nodes held by other static objects can still be released at exit.
std::recursive_mutex& model_lock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

std::uint64_t next_menu_counter() {
    // Relaxed order is enough, since the value only has to be unique and no other data is
    // published through it.
    static std::atomic<std::uint64_t> counter{1000};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

struct KindName {
    MenuKind kind;
    std::string_view name;
};
// Searched in both directions. The lookup by kind dereferences its result without a check, so a
// new MenuKind needs a row here.
constexpr std::array<KindName, 6> kind_names{{
    {MenuKind::Menu, "Menu"},
    {MenuKind::Item, "MenuItem"},
    {MenuKind::Predefined, "Predefined"},
    {MenuKind::Submenu, "Submenu"},
    {MenuKind::Check, "Check"},
    {MenuKind::Icon, "Icon"},
}};

struct PredefinedEntry {
    PredefinedKind kind;
    std::string_view name;
    std::string_view label;
};
// The label is the text an item gets when its creator gives none; a separator never receives a
// text at all.
constexpr std::array<PredefinedEntry, 17> predefined_entries{{
    {PredefinedKind::Separator, "Separator", ""},
    {PredefinedKind::Copy, "Copy", "&Copy"},
    {PredefinedKind::Cut, "Cut", "Cu&t"},
    {PredefinedKind::Paste, "Paste", "&Paste"},
    {PredefinedKind::SelectAll, "SelectAll", "Select &All"},
    {PredefinedKind::Undo, "Undo", "Undo"},
    {PredefinedKind::Redo, "Redo", "Redo"},
    {PredefinedKind::Minimize, "Minimize", "&Minimize"},
    {PredefinedKind::Maximize, "Maximize", "Ma&ximize"},
    {PredefinedKind::Fullscreen, "Fullscreen", "Toggle Full Screen"},
    {PredefinedKind::Hide, "Hide", "&Hide"},
    {PredefinedKind::HideOthers, "HideOthers", "Hide Others"},
    {PredefinedKind::ShowAll, "ShowAll", "Show All"},
    {PredefinedKind::CloseWindow, "CloseWindow", "Close"},
    {PredefinedKind::Quit, "Quit", "&Exit"},
    {PredefinedKind::Services, "Services", "Services"},
    {PredefinedKind::About, "About", "&About"},
}};

constexpr std::array<std::string_view, 56> native_icon_names{
    "Add",
    "Advanced",
    "Bluetooth",
    "Bookmarks",
    "Caution",
    "ColorPanel",
    "ColumnView",
    "Computer",
    "EnterFullScreen",
    "Everyone",
    "ExitFullScreen",
    "FlowView",
    "Folder",
    "FolderBurnable",
    "FolderSmart",
    "FollowLinkFreestanding",
    "FontPanel",
    "GoLeft",
    "GoRight",
    "Home",
    "IChatTheater",
    "IconView",
    "Info",
    "InvalidDataFreestanding",
    "LeftFacingTriangle",
    "ListView",
    "LockLocked",
    "LockUnlocked",
    "MenuMixedState",
    "MenuOnState",
    "MobileMe",
    "MultipleDocuments",
    "Network",
    "Path",
    "PreferencesGeneral",
    "QuickLook",
    "RefreshFreestanding",
    "Refresh",
    "Remove",
    "RevealFreestanding",
    "RightFacingTriangle",
    "Share",
    "Slideshow",
    "SmartBadge",
    "StatusAvailable",
    "StatusNone",
    "StatusPartiallyAvailable",
    "StatusUnavailable",
    "StopProgressFreestanding",
    "StopProgress",
    "TrashEmpty",
    "TrashFull",
    "User",
    "UserAccounts",
    "UserGroup",
    "UserGuest",
};

// Requires a row for every PredefinedKind, because the search result is dereferenced unchecked.
const PredefinedEntry& entry_of(PredefinedKind kind) {
    return *std::ranges::find(predefined_entries, kind, &PredefinedEntry::kind);
}

}  // namespace

// Walks over the graph of nodes (a node may have several parents, never a cycle). Each walk
// remembers what it has measured, so shared subtrees cost nothing twice; the depth limit bounds
// the recursion. Callers hold the model lock.
struct MenuGraph {
    using Memo = std::unordered_map<const MenuNode*, std::size_t>;

    // The longest way down from the node: 0 for a plain item, 1 for a submenu that holds only
    // plain items.
    static std::size_t height(const MenuNode& node, Memo& memo) {
        if (auto it = memo.find(&node); it != memo.end()) return it->second;
        std::size_t deepest = 0;
        for (const auto& child : node.children_) deepest = std::max(deepest, height(*child, memo) + 1);
        return memo[&node] = deepest;
    }

    // The longest way up to a node without parents, which itself has depth 0. With several parents
    // the deepest one decides.
    static std::size_t depth(const MenuNode& node, Memo& memo) {
        if (auto it = memo.find(&node); it != memo.end()) return it->second;
        std::size_t deepest = 0;
        for (const auto* parent : node.parents_) deepest = std::max(deepest, depth(*parent, memo) + 1);
        return memo[&node] = deepest;
    }

    // How many places below each node (`node` and everything above it) `node` holds, every path
    // counted; `node` holds itself once.
    static std::vector<std::pair<MenuNode*, std::size_t>> placements(MenuNode& node) {
        std::vector<MenuNode*> order;  // every node after all of its parents
        std::unordered_set<const MenuNode*> seen;
        auto visit = [&](auto& self, MenuNode* n) -> void {
            if (!seen.insert(n).second) return;
            for (auto* parent : n->parents_) self(self, parent);
            order.push_back(n);
        };
        visit(visit, &node);
        std::unordered_map<const MenuNode*, std::size_t> count{{&node, 1}};
        std::vector<std::pair<MenuNode*, std::size_t>> out;
        // Going backwards visits each node before its parents, so a count is complete by the time
        // it is passed upwards. If submenu S sits in A and in B, and both sit in M, then S, A and
        // B count 1 and M counts 2. A parent that holds S twice is listed twice in S's parents and
        // so also counts 2.
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            const std::size_t times = count[*it];
            out.emplace_back(*it, times);
            for (auto* parent : (*it)->parents_)
                count[parent] = std::min(count[parent] + times, limits::menu_entries + 1);
        }
        return out;
    }

    // Adds `delta` entries at `node` to it and everything above it; refused, changing nothing, when
    // a tree would pass the limit.
    static bool grow(MenuNode& node, std::size_t delta) {
        auto places = placements(node);
        for (const auto& [n, times] : places) {
            // Dividing the room that is left avoids a product that could overflow. With room for
            // 10 entries and 3 places, 10 / 3 gives 3, so a delta of 4, which would need 12, is
            // refused.
            if (times > limits::menu_entries || delta > (limits::menu_entries - n->entries_) / times) return false;
        }
        // Starts only after every tree has passed, so a refusal leaves all the counts as they
        // were.
        for (const auto& [n, times] : places) n->entries_ += times * delta;
        return true;
    }
    static void shrink(MenuNode& node, std::size_t delta) {
        for (const auto& [n, times] : placements(node)) n->entries_ -= times * delta;
    }

    static bool contains(const MenuNode& root, const MenuNode& target, std::unordered_set<const MenuNode*>& seen) {
        if (&root == &target) return true;
        // A shared subtree that was searched before without success need not be searched again.
        if (!seen.insert(&root).second) return false;
        return std::ranges::any_of(root.children_, [&](const auto& child) { return contains(*child, target, seen); });
    }
};

std::string_view menu_kind_name(MenuKind kind) {
    return std::ranges::find(kind_names, kind, &KindName::kind)->name;
}

std::optional<MenuKind> menu_kind_from_name(std::string_view name) {
    auto it = std::ranges::find(kind_names, name, &KindName::name);
    if (it == kind_names.end()) return std::nullopt;
    return it->kind;
}

std::string_view predefined_name(PredefinedKind kind) {
    return entry_of(kind).name;
}

std::optional<PredefinedKind> predefined_from_name(std::string_view name) {
    auto it = std::ranges::find(predefined_entries, name, &PredefinedEntry::name);
    if (it == predefined_entries.end()) return std::nullopt;
    return it->kind;
}

std::string_view default_label(PredefinedKind kind) {
    return entry_of(kind).label;
}

// The match is exact, including upper and lower case.
bool is_native_icon_name(std::string_view name) {
    return std::ranges::find(native_icon_names, name) != native_icon_names.end();
}

MenuNode::MenuNode(MenuKind kind, std::string id) : kind_(kind), id_(std::move(id)) {}

std::shared_ptr<MenuNode> MenuNode::create(MenuKind kind, std::optional<std::string> id) {
    // A number is used up even when the caller brings an id. A given id is not compared with those
    // of other nodes.
    const auto counter = next_menu_counter();
    return std::shared_ptr<MenuNode>(new MenuNode(kind, id ? std::move(*id) : std::to_string(counter)));
}

// A text given for a separator is ignored, and so is metadata given for anything but About. An
// About item always has metadata, default-constructed when none is given.
std::shared_ptr<MenuNode> MenuNode::create_predefined(PredefinedKind item, std::optional<std::string> text,
                                                      std::optional<AboutMetadata> about) {
    auto node = create(MenuKind::Predefined);
    node->predefined_ = item;
    if (item == PredefinedKind::About) node->about_ = about.value_or(AboutMetadata{});
    if (item != PredefinedKind::Separator) node->text_ = text ? std::move(*text) : std::string(default_label(item));
    return node;
}

MenuNode::~MenuNode() {
    std::lock_guard guard(model_lock());
    // Children may live on in other menus, so their raw pointers to this node must go; std::erase
    // removes all of them when a child was placed here more than once. No counts above need
    // correcting, because a parent would still own this node and keep it alive.
    for (const auto& child : children_) std::erase(child->parents_, this);
}

ResourceKind MenuNode::resource_kind() const {
    return resource_kind_of(kind_);
}

ResourceKind resource_kind_of(MenuKind kind) {
    switch (kind) {
        case MenuKind::Menu:
            return ResourceKind::Menu;
        case MenuKind::Submenu:
            return ResourceKind::Submenu;
        case MenuKind::Item:
            return ResourceKind::MenuItem;
        case MenuKind::Predefined:
            return ResourceKind::Predefined;
        case MenuKind::Check:
            return ResourceKind::Check;
        case MenuKind::Icon:
            return ResourceKind::Icon;
    }
    // Reached only by a value outside the enumeration.
    return ResourceKind::MenuItem;
}

std::string MenuNode::text() const {
    // The getters return copies, so the caller can go on using the value after the lock is
    // released and another thread has changed the node.
    std::lock_guard guard(model_lock());
    return text_;
}
void MenuNode::set_text(std::string text) {
    std::lock_guard guard(model_lock());
    text_ = std::move(text);
}
bool MenuNode::enabled() const {
    std::lock_guard guard(model_lock());
    return enabled_;
}
void MenuNode::set_enabled(bool enabled) {
    std::lock_guard guard(model_lock());
    enabled_ = enabled;
}
bool MenuNode::checked() const {
    std::lock_guard guard(model_lock());
    return checked_;
}
void MenuNode::set_checked(bool checked) {
    std::lock_guard guard(model_lock());
    checked_ = checked;
}
bool MenuNode::apply_activation() {
    if (kind_ != MenuKind::Check) return false;
    // Reading and flipping under one lock keeps two activations at the same moment from cancelling
    // into one.
    std::lock_guard guard(model_lock());
    checked_ = !checked_;
    return true;
}
std::optional<Accelerator> MenuNode::accelerator() const {
    std::lock_guard guard(model_lock());
    return accelerator_;
}
void MenuNode::set_accelerator(std::optional<Accelerator> accelerator) {
    std::lock_guard guard(model_lock());
    accelerator_ = accelerator;
}
std::optional<MenuIcon> MenuNode::icon() const {
    std::lock_guard guard(model_lock());
    return icon_;
}
void MenuNode::set_icon(std::optional<MenuIcon> icon) {
    std::lock_guard guard(model_lock());
    icon_ = std::move(icon);
}

std::vector<std::shared_ptr<MenuNode>> MenuNode::children() const {
    // The answer is a snapshot: its shared pointers keep the children alive even if they are
    // removed from the menu meanwhile.
    std::lock_guard guard(model_lock());
    return children_;
}

std::size_t MenuNode::child_count() const {
    std::lock_guard guard(model_lock());
    return children_.size();
}

std::size_t MenuNode::entry_count() const {
    // Reads the stored count, so no walk of the tree is needed.
    std::lock_guard guard(model_lock());
    return entries_;
}

std::shared_ptr<MenuNode> MenuNode::find_child(std::string_view id) const {
    std::lock_guard guard(model_lock());
    // Looks at direct children only, and the first one wins when several have the same id.
    auto it = std::ranges::find_if(children_, [&](const auto& child) { return child->id_ == id; });
    return it == children_.end() ? nullptr : *it;
}

// Places the child before position `index`, or at the end when there is none. The child must not
// be null. Every check comes before the first change to the links, so a refused insertion leaves
// both nodes as they were.
std::expected<void, std::string> MenuNode::insert(std::optional<std::size_t> index, std::shared_ptr<MenuNode> child) {
    std::lock_guard guard(model_lock());
    if (child->kind_ == MenuKind::Menu) return std::unexpected(std::string("a menu cannot be an item of another menu"));
    const std::size_t at = index.value_or(children_.size());
    // A position equal to the number of children is allowed and appends.
    if (at > children_.size())
        return std::unexpected(
            fmt::format("position {} is past the end of the menu, which has {} items", at, children_.size()));
    std::unordered_set<const MenuNode*> seen;
    // Also true when the child is this very node. The walks up and down the graph rely on there
    // being no cycle.
    if (MenuGraph::contains(*child, *this, seen))
        return std::unexpected(std::string("a submenu cannot be placed inside itself"));
    MenuGraph::Memo above, below;
    // The 1 is the new link itself. A submenu holding only plain items, placed in a menu of depth
    // 1, gives 1 + 1 + 1 = 3.
    if (MenuGraph::depth(*this, above) + 1 + MenuGraph::height(*child, below) > max_menu_depth)
        return std::unexpected(fmt::format("submenus cannot nest more than {} levels deep", max_menu_depth));
    // This has to be the last check, because on success it has already changed the counts here and
    // above.
    if (!MenuGraph::grow(*this, child->entries_))
        return std::unexpected(fmt::format(
            "a menu can show at most {} entries, every place of a shared submenu counted", limits::menu_entries));
    // One pointer is added per place, so a child inserted twice lists this node twice; the
    // counting of places depends on that. It also has to happen before the child is moved away.
    child->parents_.push_back(this);
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), std::move(child));
    return {};
}

bool MenuNode::remove(const MenuNode& child) {
    // Declared before the guard and therefore destroyed after it: if this was the last owner, the
    // node's destructor starts once the lock is free. It also keeps `child` valid until the
    // return.
    std::shared_ptr<MenuNode> released;
    std::lock_guard guard(model_lock());
    auto it = std::ranges::find_if(children_, [&](const auto& c) { return c.get() == &child; });
    if (it == children_.end()) return false;
    released = std::move(*it);
    children_.erase(it);
    // Drops a single link, since only the first place of the child is removed and others may
    // remain in this menu.
    released->parents_.erase(std::ranges::find(released->parents_, this));
    // Takes away what the insertion added, including changes made inside the child since, as those
    // were counted in both.
    MenuGraph::shrink(*this, released->entries_);
    return true;
}

// An index past the end gives null and changes nothing. Otherwise ownership passes to the caller,
// who can insert the node elsewhere.
std::shared_ptr<MenuNode> MenuNode::remove_at(std::size_t index) {
    std::lock_guard guard(model_lock());
    if (index >= children_.size()) return nullptr;
    auto child = std::move(children_[index]);
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    child->parents_.erase(std::ranges::find(child->parents_, this));
    MenuGraph::shrink(*this, child->entries_);
    return child;
}

}  // namespace vornex
