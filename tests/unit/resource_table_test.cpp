// The resource table: typed lookups, duplicate filing and release on close.
#include "platform/resource_table.hpp"

#include <gtest/gtest.h>

#include "commands/image_arg.hpp"
#include "platform/menu_model.hpp"
#include "support/limits.hpp"
#include "tests/support/expected_matchers.hpp"

namespace vornex {
namespace {

TEST(ResourceTable, LookupAsksForOneKind) {
    ResourceTable table;
    const ResourceId image = *table.add(std::make_shared<Image>(Bytes{}, 0, 0));
    const ResourceId submenu = *table.add(MenuNode::create(MenuKind::Submenu));

    EXPECT_TRUE(table.get<Image>(image, ResourceKind::Image));
    EXPECT_TRUE(table.get<MenuNode>(submenu, ResourceKind::Submenu));
    EXPECT_THAT(table.get<MenuNode>(image, ResourceKind::Menu), IsErrorWith(invalid_resource_id(image)));
    EXPECT_THAT(table.get<MenuNode>(submenu, ResourceKind::Menu), IsErrorWith(invalid_resource_id(submenu)));
    EXPECT_THAT(table.get<Image>(submenu, ResourceKind::Image), IsErrorWith(invalid_resource_id(submenu)));
    EXPECT_EQ(invalid_resource_id(4294967295u), "The resource id 4294967295 is invalid.");
}

// Filing an object again answers the id it already has, so asking for the same items over and
// over does not grow the table; after a close the object gets a new id.
TEST(ResourceTable, AnObjectHasOneIdPerTable) {
    ResourceTable table;
    auto node = MenuNode::create(MenuKind::Item);
    std::weak_ptr<MenuNode> watch = node;
    const ResourceId first = *table.add(node);
    EXPECT_EQ(*table.add(node), first);
    EXPECT_EQ(table.size(), 1u);

    EXPECT_TRUE(table.close(first));
    EXPECT_FALSE(table.close(first));
    EXPECT_FALSE(watch.expired());
    const ResourceId again = *table.add(node);
    node.reset();
    EXPECT_TRUE(table.close(again));
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(table.size(), 0u);
}

TEST(ResourceTable, AFullTableRefusesNewObjectsButNotKnownOnes) {
    ResourceTable table;
    std::shared_ptr<Image> first;
    for (std::size_t i = 0; i < limits::resources_per_table; ++i) {
        auto image = std::make_shared<Image>(Bytes{}, 0, 0);
        if (!first) first = image;
        ASSERT_TRUE(table.add(image));
    }
    auto refused = table.add(std::make_shared<Image>(Bytes{}, 0, 0));
    EXPECT_THAT(refused, IsErrorWith(resource_table_full()));
    EXPECT_TRUE(table.add(first)) << "an object already filed keeps its id";
}

}  // namespace
}  // namespace vornex
