// The worker pool's queue is bounded by count and by what the waiting tasks hold.
#include "platform/worker_pool.hpp"

#include <gtest/gtest.h>

#include <future>

namespace vornex {
namespace {

TEST(WorkerPool, RefusesWhatDoesNotFitAndTakesMoreOnceTheQueueDrains) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    WorkerPool pool(1, 3, 100);
    // The one thread is held, so everything after the first task waits in the queue.
    ASSERT_TRUE(pool.submit([&, released] {
        started.set_value();
        released.wait();
    }));
    started.get_future().wait();

    std::atomic<int> ran{0};
    auto task = [&ran] { ++ran; };
    EXPECT_TRUE(pool.submit(task, 60));
    EXPECT_FALSE(pool.submit(task, 60)) << "past the byte limit";
    EXPECT_TRUE(pool.submit(task, 40));
    EXPECT_TRUE(pool.submit(task));
    EXPECT_FALSE(pool.submit(task)) << "past the count limit";

    release.set_value();
    while (ran.load() < 3) std::this_thread::yield();
    EXPECT_TRUE(pool.submit(task, 100));
}

TEST(WorkerPool, OneTaskAlwaysFitsHoweverLarge) {
    WorkerPool pool(1, 4, 10);
    std::promise<void> done;
    EXPECT_TRUE(pool.submit([&] { done.set_value(); }, 1'000));
    done.get_future().wait();
}

}  // namespace
}  // namespace vornex
