// Arbitrary JSON into the menu element and option readers, and what they read into the menu
// builder: each must answer a value or one of its messages, never crash, never leave a cycle or a
// menu deeper than the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "commands/menu/menu_builder.hpp"
#include "commands/menu/menu_payload.hpp"

namespace {

using namespace vornex;

void require(bool condition) {
    if (!condition) std::abort();
}

// The number of submenu levels below `node`.
std::size_t height(const MenuNode& node) {
    std::size_t deepest = 0;
    for (const auto& child : node.children()) deepest = std::max(deepest, height(*child) + 1);
    return deepest;
}

// A table the elements may point into: an image with a short buffer, a good image, a submenu and
// a plain item. Table ids are random, so every id in the input is mapped onto one of these.
struct Fixture {
    ResourceTable table;
    std::shared_ptr<MenuNode> submenu = MenuNode::create(MenuKind::Submenu);
    std::vector<ResourceId> ids;
    Fixture() {
        ids.push_back(*table.add(std::make_shared<Image>(Bytes{1, 2, 3}, 1, 1)));
        ids.push_back(*table.add(std::make_shared<Image>(Bytes{1, 2, 3, 4}, 1, 1)));
        ids.push_back(*table.add(submenu));
        ids.push_back(*table.add(MenuNode::create(MenuKind::Item)));
    }
    ResourceId map(ResourceId id) const { return ids[id % ids.size()]; }

    void remap(ImageArg& image) const {
        if (auto* id = std::get_if<ResourceId>(&image)) *id = map(*id);
    }
    void remap(IconArg& icon) const {
        if (auto* image = std::get_if<ImageArg>(&icon)) remap(*image);
    }
    void remap(MenuElement& element) const {
        std::visit(
            [&]<class Form>(Form& form) {
                if constexpr (std::is_same_v<Form, ExistingItemRef>) {
                    form.rid = map(form.rid);
                } else if constexpr (std::is_same_v<Form, PredefinedPayload>) {
                    if (form.item.about && form.item.about->icon) remap(*form.item.about->icon);
                } else if constexpr (std::is_same_v<Form, IconPayload>) {
                    remap(form.icon);
                } else if constexpr (std::is_same_v<Form, SubmenuPayload>) {
                    if (form.icon) remap(*form.icon);
                    for (auto& item : form.items) remap(item);
                }
            },
            element.form);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return 0;

    static Fixture fixture;
    auto menu = MenuNode::create(MenuKind::Menu);

    if (auto element = ArgReader<MenuElement>::read(value)) {
        fixture.remap(*element);
        MenuBuilder builder(fixture.table);
        if (auto node = builder.build(*element)) {
            if (auto added = fixture.submenu->append(*node); added) require(fixture.submenu->remove(**node));
            (void)menu->append(*node);
        } else {
            require(!node.error().empty());
        }
    } else {
        require(!element.error().empty());
    }

    if (auto options = ArgReader<NewOptions>::read(value)) {
        if (options->icon) fixture.remap(*options->icon);
        if (options->items)
            for (auto& item : *options->items) fixture.remap(item);
        for (auto kind : {MenuKind::Menu, MenuKind::Submenu, MenuKind::Item, MenuKind::Predefined, MenuKind::Check,
                          MenuKind::Icon}) {
            MenuBuilder builder(fixture.table);
            auto node = builder.build_new(kind, *options);
            require(node ? (*node)->kind() == kind : !node.error().empty());
        }
    }

    require(height(*menu) <= max_menu_depth);
    require(fixture.submenu->child_count() == 0);
    return 0;
}
