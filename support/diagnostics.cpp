/*
 * Queues lines under a lock and lets one detached thread, started by the first line, write them to
 * stderr with the lock released. One condition variable serves both directions: it tells the
 * thread that a line has arrived, and waiting callers that one has been written. The throttle has
 * a lock of its own and only decides which text, if any, goes out.
 */
#include "support/diagnostics.hpp"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <thread>
#include <utility>

#include "support/format.hpp"

namespace vornex {
namespace {

class Writer {
public:
    void add(std::string line) {
        {
            std::lock_guard guard(lock_);
            if (!started_) {
                std::thread([this] { run(); }).detach();
                started_ = true;
            }
            if (lines_.size() >= backlog) {
                ++dropped_;
                return;
            }
            lines_.push_back(std::move(line));
        }
        // Callers waiting in written() share this condition variable, so waking just one waiter
        // could miss the thread.
        wake_.notify_all();
    }

    bool written(std::chrono::milliseconds timeout) {
        std::unique_lock guard(lock_);
        // An empty queue is not enough: the last line taken may still be on its way out.
        return wake_.wait_for(guard, timeout, [this] { return lines_.empty() && !writing_; });
    }

private:
    static constexpr std::size_t backlog = 256;

    void run() {
        std::unique_lock guard(lock_);
        while (true) {
            wake_.wait(guard, [this] { return !lines_.empty(); });
            std::string line = std::move(lines_.front());
            lines_.pop_front();
            // Reset under the lock, so lines dropped during the write below count towards the next
            // report.
            const auto dropped = std::exchange(dropped_, 0);
            writing_ = true;
            guard.unlock();
            if (dropped)
                std::fprintf(stderr, "vornex: %llu diagnostic lines were dropped\n", (unsigned long long)dropped);
            std::fputs(line.c_str(), stderr);
            std::fputc('\n', stderr);
            std::fflush(stderr);
            guard.lock();
            writing_ = false;
            wake_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::string> lines_;
    std::uint64_t dropped_ = 0;
    bool started_ = false;
    bool writing_ = false;
};

// Never destroyed: its thread may still be waiting on the pipe while the process ends.
Writer& writer() {
    static auto* instance = new Writer;
    return *instance;
}

}  // namespace

void diagnostic(std::string line) {
    writer().add(std::move(line));
}

bool diagnostics_written(std::chrono::milliseconds timeout) {
    return writer().written(timeout);
}

std::optional<std::string> ThrottledDiagnostic::occurred(Clock::time_point now) {
    std::lock_guard guard(lock_);
    if (!seen_) {
        seen_ = true;
        last_line_ = now;
        return first_line_;
    }
    // With a period of 10 s, occurrences at 0, 3, 6 and 12 s give the first line, nothing,
    // nothing, then a count of 3.
    ++unreported_;
    if (now - last_line_ < period_) return std::nullopt;
    last_line_ = now;
    return fmt::format(fmt::runtime(count_format_), std::exchange(unreported_, 0));
}

}  // namespace vornex
