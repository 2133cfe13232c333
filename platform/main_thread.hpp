#pragma once
// Getting work onto the main thread from wherever the caller is, and the debug check of the calls
// that `platform/platform.hpp` reserves for it.
#include <cassert>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/platform.hpp"
#include "platform/window_errors.hpp"

// Stops a debug build where a main-thread call arrives on another thread; nothing with NDEBUG.
#define VORNEX_ASSERT_MAIN_THREAD(platform) assert((platform).is_main_thread() && "main thread only")

namespace vornex {

// Runs `task` at once when the caller is on the main thread, otherwise posts it; any thread. Run
// at once, the answer is the task's own; posted, the task's answer is dropped and the only failure
// is an event loop that has ended.
WindowResult<void> run_on_main(Platform& platform, std::function<WindowResult<void>()> task);

// What a task that the ending loop dropped unrun answers, wrapped as a runtime error.
inline constexpr std::string_view dropped_by_loop = "failed to receive message from webview";

// Runs `task` (answering WindowResult<T>) on the main thread and waits for it; any thread. A
// failure reaches the page as a runtime error.
template <class F>
auto call_on_main(Platform& platform, F&& task)
    -> std::expected<typename std::invoke_result_t<F>::value_type, std::string> {
    using Result = std::invoke_result_t<F>;
    using Value = typename Result::value_type;
    // Only the posted task holds the promise: a loop that ends and drops the task unrun breaks it,
    // which wakes this thread instead of leaving it waiting for ever.
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    auto handed = run_on_main(
        platform, [promise = std::move(promise), task = std::forward<F>(task)]() mutable -> WindowResult<void> {
            promise->set_value(task());
            return {};
        });
    if (!handed) return std::unexpected(runtime_error(handed.error()));
    Result result = [&]() -> Result {
        try {
            return future.get();
        } catch (const std::future_error&) {
            // The loop ended and dropped the task without running it.
            return std::unexpected(std::string(dropped_by_loop));
        }
    }();
    if (!result) return std::unexpected(runtime_error(result.error()));
    if constexpr (std::is_void_v<Value>)
        return {};
    else
        return std::move(*result);
}

}  // namespace vornex
