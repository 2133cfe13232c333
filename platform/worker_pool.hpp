#pragma once
// A small pool for handlers that must wait for the main thread. Its queue is bounded, by count and
// by what the waiting tasks hold: a task that does not fit is refused, never queued.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "support/limits.hpp"

namespace vornex {

// The reply to a call refused because too many are waiting for the pool.
inline constexpr std::string_view worker_pool_busy = "busy: too many calls are waiting to be served";

class WorkerPool {
public:
    using Task = std::function<void()>;

    explicit WorkerPool(std::size_t threads, std::size_t max_tasks = limits::queued_worker_calls,
                        std::size_t max_bytes = limits::queued_worker_bytes);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues `task`, which holds about `bytes` of data; false when the queue is full.
    bool submit(Task task, std::size_t bytes = 0);

private:
    struct Queued {
        Task task;
        std::size_t bytes = 0;
    };
    void work();

    const std::size_t max_tasks_;
    const std::size_t max_bytes_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::deque<Queued> tasks_;
    std::size_t queued_bytes_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace vornex
