// The start-up routine's exits, provoked through its seams. Each case runs in a child process.
#include <gtest/gtest.h>

#include <cerrno>

#include "backends/headless/headless_platform.hpp"
#include "src/lib/startup.hpp"

namespace vornex {
namespace {

// A headless platform whose only window closes as soon as the loop runs.
class ClosingPlatform : public HeadlessPlatform {
public:
    // The close request is posted before the base class's loop starts, so it is already queued
    // when that loop begins. Posted after the call, it would never run, because the call returns
    // only once the loop has ended.
    WindowResult<int> run_event_loop() override {
        post([this] { request_close("main"); });
        return HeadlessPlatform::run_event_loop();
    }
};

// Refuses every window with a fixed error text, which BuilderFailureEndsWith101NamingTheError then
// looks for in the child's error output.
class FailingPlatform : public HeadlessPlatform {
public:
    WindowResult<void> create_window(const WindowSetup&, const WebviewSetup&, const RgbaImage&) override {
        return std::unexpected(std::string("the web view runtime is not installed"));
    }
};

// Replaces only the platform factory and leaves the other seams at their defaults, so each test
// overrides just the step it wants to fail.
Startup headless_startup() {
    Startup startup;
    startup.make_platform = [] { return std::make_unique<ClosingPlatform>(); };
    return startup;
}

using StartupDeathTest = ::testing::Test;

TEST(StartupDeathTest, ClosingTheLastWindowEndsWithStatusZero) {
    EXPECT_EXIT(run_application(headless_startup()), ::testing::ExitedWithCode(0), "");
}

TEST(StartupDeathTest, ThreadCreationFailureEndsWith101) {
    auto startup = headless_startup();
    // The replacement returns an error and never calls the job it is given. EAGAIN is 11 on Linux,
    // which is the code expected in the message below.
    startup.run_on_thread = [](std::size_t, const std::string&, std::function<void()>) {
        return std::expected<void, std::error_code>(std::unexpect, std::error_code(EAGAIN, std::system_category()));
    };
    EXPECT_EXIT(run_application(startup), ::testing::ExitedWithCode(101),
                "unable to create thread with 8MiB stack: Os \\{ code: 11");
}

TEST(StartupDeathTest, ManifestPanicEndsWith101WithoutStartingTheLoop) {
    auto startup = headless_startup();
    startup.build_manifest = [](EmbeddedAssets) -> AppManifest { throw ManifestError("version does not parse"); };
    // The factory leaves a trace on stderr. The expected pattern ends in `$`, so a platform
    // created after the panic would add its line past the expected text and break the match.
    startup.make_platform = []() -> std::unique_ptr<Platform> {
        std::fputs("platform created\n", stderr);
        return std::make_unique<ClosingPlatform>();
    };
    EXPECT_EXIT(run_application(startup), ::testing::ExitedWithCode(101),
                "thread 'gen-app-context' panicked: version does not parse\n"
                "the generated application context panicked during its creation\n$");
}

TEST(StartupDeathTest, BuilderFailureEndsWith101NamingTheError) {
    auto startup = headless_startup();
    startup.make_platform = [] { return std::make_unique<FailingPlatform>(); };
    EXPECT_EXIT(run_application(startup), ::testing::ExitedWithCode(101),
                "error while running application: .*the web view runtime is not installed");
}

TEST(StartupThread, RunsTheJobWithAnEightMebibyteStack) {
    std::size_t seen = 0;
    // The job writes to a local by reference and the test reads it straight afterwards, so the
    // call must not return before the job has finished.
    auto ran = run_on_new_thread(startup_stack_size, "probe", [&] {
        // Touching most of the stack proves it is at least this big.
        volatile char big[7 * 1024 * 1024];
        // The volatile qualifier keeps these writes from being optimised away. The two bytes lie
        // almost 7 MiB apart, which leaves about 1 MiB of the stack for other frames.
        big[0] = 1;
        big[sizeof big - 1] = 1;
        seen = sizeof big;
    });
    ASSERT_TRUE(ran);
    EXPECT_EQ(seen, 7u * 1024 * 1024);
}

}  // namespace
}  // namespace vornex
