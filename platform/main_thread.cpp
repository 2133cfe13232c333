/*
 * Runs a task in place on the main thread; elsewhere, success only means it was posted.
 */
#include "platform/main_thread.hpp"

namespace vornex {

WindowResult<void> run_on_main(Platform& platform, std::function<WindowResult<void>()> task) {
    if (platform.is_main_thread()) return task();
    if (!platform.post([task = std::move(task)] { (void)task(); })) return window_error(WindowError::LoopClosed);
    return {};
}

}  // namespace vornex
