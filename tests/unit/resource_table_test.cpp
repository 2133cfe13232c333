// The resource table: typed lookups, fresh ids for every filing, its bounds, and release on close.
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

// Every filing is a fresh id, so page code that holds one wrapper per id and closes it when done
// never closes another wrapper's object; the object lives while any of its ids does.
TEST(ResourceTable, EveryFilingIsAFreshIdAndEachClosesOnItsOwn) {
    ResourceTable table;
    auto node = MenuNode::create(MenuKind::Item);
    std::weak_ptr<MenuNode> watch = node;
    const ResourceId first = *table.add(node);
    const ResourceId second = *table.add(node);
    EXPECT_NE(first, second);
    EXPECT_EQ(table.size(), 2u);
    node.reset();

    EXPECT_TRUE(table.close(first));
    EXPECT_FALSE(table.close(first));
    EXPECT_TRUE(table.get<MenuNode>(second, ResourceKind::MenuItem)) << "the other id still holds the object";
    EXPECT_FALSE(watch.expired());
    EXPECT_TRUE(table.close(second));
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(table.size(), 0u);
}

TEST(ResourceTable, AFullTableRefusesEveryFilingUntilAnIdIsClosed) {
    ResourceTable table;
    auto shared = std::make_shared<Image>(Bytes{}, 0, 0);
    ResourceId last = 0;
    for (std::size_t i = 0; i < limits::resources_per_table; ++i) {
        auto added = table.add(i % 2 ? shared : std::make_shared<Image>(Bytes{}, 0, 0));
        ASSERT_TRUE(added);
        last = *added;
    }
    for (const auto& object : {std::shared_ptr<Image>(shared), std::make_shared<Image>(Bytes{}, 0, 0)}) {
        EXPECT_THAT(table.add(object), IsErrorWith(resource_table_full()));
    }
    ASSERT_TRUE(table.close(last));
    EXPECT_TRUE(table.add(shared));
}

// The pixels of the table's images are bounded as well as their count; an object filed again
// holds no more than it did.
TEST(ResourceTable, ImageBytesAreBoundedAndCountedOncePerObject) {
    ResourceTable table;
    const std::size_t quarter = limits::resource_bytes_per_table / 4;
    auto big = [&] { return std::make_shared<Image>(Bytes(quarter), 1, 1); };
    auto first = big();
    std::vector<ResourceId> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(*table.add(i == 0 ? first : big()));
    EXPECT_EQ(table.held_bytes(), limits::resource_bytes_per_table);

    EXPECT_THAT(table.add(std::make_shared<Image>(Bytes(1), 1, 1)), IsErrorWith(resource_table_bytes_full()));
    EXPECT_TRUE(table.add(std::make_shared<Image>(Bytes{}, 0, 0))) << "an image without pixels still fits";
    const ResourceId again = *table.add(first);
    EXPECT_EQ(table.held_bytes(), limits::resource_bytes_per_table);

    ASSERT_TRUE(table.close(ids[0]));
    EXPECT_EQ(table.held_bytes(), limits::resource_bytes_per_table) << "the object still has an id";
    ASSERT_TRUE(table.close(again));
    EXPECT_EQ(table.held_bytes(), 3 * quarter);
    EXPECT_TRUE(table.add(big()));
}

}  // namespace
}  // namespace vornex
