/*
 * Moves tasks from posting threads to the loop in batches: the first post wakes the loop, later
 * ones join the batch, and `run_pending` swaps it out.
 */
#include "platform/task_queue.hpp"

#include <utility>

namespace vornex {

bool TaskQueue::post(std::function<void()> task) {
    std::lock_guard guard(lock_);
    if (closed_) return false;
    tasks_.push_back(std::move(task));
    if (!scheduled_) {
        if (!wake_()) {
            // The lock is still held, so the last task is this one.
            tasks_.pop_back();
            return false;
        }
        scheduled_ = true;
    }
    return true;
}

bool TaskQueue::run_pending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard guard(lock_);
        batch.swap(tasks_);
        scheduled_ = false;
    }
    // Run unlocked, so a task may post without deadlocking.
    for (auto& task : batch) task();
    return !batch.empty();
}

void TaskQueue::close() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard guard(lock_);
        closed_ = true;
        dropped.swap(tasks_);
    }
    // Destroyed outside the lock: a dropped task's captures may post again.
}

}  // namespace vornex
