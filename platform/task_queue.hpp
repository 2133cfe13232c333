#pragma once
// The main thread's task queue: tasks handed over from any thread and run by the event loop in
// the order they came. A backend gives it a wake function, which asks its loop to call
// `run_pending` on the main thread soon.
#include <deque>
#include <functional>
#include <mutex>

namespace vornex {

class TaskQueue {
public:
    // Called under the queue's lock, once for each batch: by the first post after the loop last
    // ran the queue. False when the loop cannot be reached; that post is then refused.
    using Wake = std::function<bool()>;

    explicit TaskQueue(Wake wake) : wake_(std::move(wake)) {}
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // Any thread. False once the queue is closed or when the loop could not be woken.
    bool post(std::function<void()> task);
    // Main thread: runs the tasks queued so far; what they post waits for the next wake. False
    // when there was none.
    bool run_pending();
    // The loop has ended: later posts are refused and the queued tasks are destroyed unrun, which
    // releases whatever waits on them.
    void close();

private:
    Wake wake_;
    std::mutex lock_;
    std::deque<std::function<void()>> tasks_;
    bool scheduled_ = false;
    bool closed_ = false;
};

}  // namespace vornex
