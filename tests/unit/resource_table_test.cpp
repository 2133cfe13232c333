// The resource table: typed lookups, duplicate filing and release on close.
#include "shell/resource_table.hpp"

#include <gtest/gtest.h>

#include "commands/image_arg.hpp"
#include "commands/menu/menu_model.hpp"

namespace vornex {
namespace {

TEST(ResourceTable, LookupAsksForOneKind) {
    ResourceTable table;
    const ResourceId image = table.add(std::make_shared<Image>(Bytes{}, 0, 0));
    const ResourceId submenu = table.add(MenuNode::create(MenuKind::Submenu));

    EXPECT_TRUE(table.get<Image>(image, ResourceKind::Image));
    EXPECT_TRUE(table.get<MenuNode>(submenu, ResourceKind::Submenu));
    EXPECT_EQ(table.get<MenuNode>(image, ResourceKind::Menu).error(), invalid_resource_id(image));
    EXPECT_EQ(table.get<MenuNode>(submenu, ResourceKind::Menu).error(), invalid_resource_id(submenu));
    EXPECT_EQ(table.get<Image>(submenu, ResourceKind::Image).error(), invalid_resource_id(submenu));
    EXPECT_EQ(invalid_resource_id(4294967295u), "The resource id 4294967295 is invalid.");
}

TEST(ResourceTable, EachFilingIsItsOwnHandle) {
    ResourceTable table;
    auto node = MenuNode::create(MenuKind::Item);
    std::weak_ptr<MenuNode> watch = node;
    const ResourceId first = table.add(node);
    const ResourceId second = table.add(node);
    node.reset();
    ASSERT_NE(first, second);

    EXPECT_TRUE(table.close(first));
    EXPECT_FALSE(table.close(first));
    EXPECT_FALSE(watch.expired()) << "the second handle still holds the item";
    EXPECT_TRUE(table.close(second));
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(table.size(), 0u);
}

}  // namespace
}  // namespace vornex
