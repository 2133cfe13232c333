/*
 * Runs submitted tasks on a fixed set of threads that sleep on one condition variable.
 */
#include "platform/worker_pool.hpp"

namespace vornex {

WorkerPool::WorkerPool(std::size_t threads, std::size_t max_tasks, std::size_t max_bytes)
    : max_tasks_(max_tasks), max_bytes_(max_bytes) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

bool WorkerPool::submit(Task task, std::size_t bytes) {
    {
        std::lock_guard guard(lock_);
        // One task always fits, whatever it holds: the limit is on what waits behind it.
        if (tasks_.size() >= max_tasks_ || (!tasks_.empty() && queued_bytes_ + bytes > max_bytes_)) return false;
        tasks_.push_back({std::move(task), bytes});
        queued_bytes_ += bytes;
    }
    wake_.notify_one();
    return true;
}

void WorkerPool::work() {
    while (true) {
        Queued next;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !tasks_.empty(); });
            // Checked before the queue, so tasks still waiting at shutdown are dropped unrun.
            if (stopping_) return;
            next = std::move(tasks_.front());
            tasks_.pop_front();
            queued_bytes_ -= next.bytes;
        }
        // Run unlocked, so other workers and `submit` carry on meanwhile.
        next.task();
    }
}

}  // namespace vornex
