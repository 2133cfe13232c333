#pragma once
// The shell's diagnostic lines on standard error. A line is handed to a thread of its own that
// writes it, so no caller ever waits on the pipe: when nobody reads it and it fills, the lines
// that do not fit in the backlog are dropped and counted, and the count is written once the pipe
// drains.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace vornex {

// Any thread; never blocks on the output.
void diagnostic(std::string line);
// Waits until every line handed over so far is written, or `timeout` passes; answers which.
bool diagnostics_written(std::chrono::milliseconds timeout);

// Lets a repeated diagnostic through once, then as a count at most once per `period`.
class ThrottledDiagnostic {
public:
    using Clock = std::chrono::steady_clock;
    ThrottledDiagnostic(std::string first_line, std::string count_format, Clock::duration period)
        : first_line_(std::move(first_line)), count_format_(std::move(count_format)), period_(period) {}

    // One more occurrence at `now`: the line to write, if any. `count_format` holds one `{}` for
    // the number of occurrences since the last line.
    std::optional<std::string> occurred(Clock::time_point now);
    void report(Clock::time_point now = Clock::now()) {
        if (auto line = occurred(now)) diagnostic(std::move(*line));
    }

private:
    std::string first_line_;
    std::string count_format_;
    Clock::duration period_;
    std::mutex lock_;
    bool seen_ = false;
    std::uint64_t unreported_ = 0;
    Clock::time_point last_line_{};
};

}  // namespace vornex
