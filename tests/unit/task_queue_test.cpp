// The main thread's task queue: one wake a batch, order kept, and nothing run or kept once the
// loop has gone.
#include "platform/task_queue.hpp"

#include "backends/headless/headless_platform.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace vornex {
namespace {

TEST(TaskQueue, WakesOnceABatchAndRunsInOrder) {
    int wakes = 0;
    TaskQueue queue([&] { return ++wakes, true; });
    std::vector<int> ran;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(queue.post([&ran, i] { ran.push_back(i); }));
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(ran.empty()) << "nothing runs before the loop does";

    // A task posted while the batch runs waits for the next wake.
    ASSERT_TRUE(queue.post([&] { ASSERT_TRUE(queue.post([&ran] { ran.push_back(9); })); }));
    queue.run_pending();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(wakes, 2);
    queue.run_pending();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 9}));
}

TEST(TaskQueue, AFailedWakeRefusesThePostAndTheNextOneTriesAgain) {
    bool reachable = false;
    TaskQueue queue([&] { return reachable; });
    bool ran = false;
    EXPECT_FALSE(queue.post([&] { ran = true; }));
    reachable = true;
    EXPECT_TRUE(queue.post([] {}));
    queue.run_pending();
    EXPECT_FALSE(ran) << "a refused task is not kept";
}

TEST(TaskQueue, ClosingDropsQueuedTasksUnrunAndRefusesLaterOnes) {
    TaskQueue queue([] { return true; });
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    bool ran = false;
    ASSERT_TRUE(queue.post([held = std::move(held), &ran] { ran = true; }));
    queue.close();
    EXPECT_TRUE(watch.expired()) << "what a dropped task holds is released";
    EXPECT_FALSE(queue.post([&] { ran = true; }));
    queue.run_pending();
    EXPECT_FALSE(ran);
}

TEST(TaskQueue, PostsFromManyThreadsShareOneWakeAndAllRun) {
    std::atomic<int> wakes = 0;
    TaskQueue queue([&] { return ++wakes, true; });
    int ran = 0;  // only the running thread touches it
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) EXPECT_TRUE(queue.post([&] { ++ran; }));
        });
    for (auto& p : posters) p.join();
    queue.run_pending();
    EXPECT_EQ(ran, 4000);
    EXPECT_EQ(wakes, 1);
}

// What a task the ending loop drops holds may post again (an unanswered call answers, and its
// transport hands the reply to the main thread): the loop must refuse that, not stall on it.
TEST(HeadlessLoop, ATaskDroppedAtTheEndMayPostAgain) {
    HeadlessPlatform platform;
    bool refused = false;
    auto on_drop = std::shared_ptr<void>(nullptr, [&](void*) { refused = !platform.post([] {}); });
    ASSERT_TRUE(platform.post([on_drop] {}));
    on_drop.reset();
    platform.exit(3);
    EXPECT_EQ(platform.run_event_loop(), 3);
    EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace vornex
