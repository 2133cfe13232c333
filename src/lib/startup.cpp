/*
 * Takes the program from a filled-in Startup to process exit. The manifest is built on a separate
 * thread with a large stack while the main thread waits; the platform is then made on the main
 * thread, and the builder runs the shell with both. A failure at any of these steps prints a
 * panic-style message and ends the process with the failure status. Thread creation has a Windows
 * and a pthread form that behave alike towards the caller.
 */
#include "src/lib/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include "support/format.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace vornex {
namespace {

// The start-up thread's name: it builds the generated application context.
constexpr const char* startup_thread_name = "gen-app-context";

// _Exit runs no atexit handlers or static destructors and need not flush streams, hence the
// explicit flush first.
[[noreturn]] void fail_startup(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(startup_failure_status);
}

// Doubled braces are literal ones in the format string: code 11 gives Os { code: 11, message:
// "..." }.
std::string debug_rendering(const std::error_code& error) {
    return fmt::format("Os {{ code: {}, message: \"{}\" }}", error.value(), error.message());
}

}  // namespace

#if defined(_WIN32)
namespace {

// SetThreadDescription exists from Windows 10 1607 on: looked up, never imported.
void name_current_thread(const std::string& name) {
    using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    // Looked up once, on the first call; where the function does not exist the pointer is null and
    // the thread simply stays unnamed.
    static const auto set_description = reinterpret_cast<SetThreadDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (!set_description) return;
    const std::wstring wide(name.begin(), name.end());  // the name is ASCII
    set_description(GetCurrentThread(), wide.c_str());
}

}  // namespace

std::expected<void, std::error_code> run_on_new_thread(std::size_t stack_size, const std::string& name,
                                                       std::function<void()> job) {
    // Lives in this stack frame and the thread gets only its address, so the function must not
    // return before the thread has ended.
    struct Work {
        std::function<void()> job;
        std::string name;
    } work{std::move(job), name};
    // With the reservation flag, stack_size is the address space reserved for the stack; without
    // it, it would be the amount committed up front.
    HANDLE thread = CreateThread(
        nullptr, stack_size,
        [](LPVOID arg) -> DWORD {
            auto* w = static_cast<Work*>(arg);
            name_current_thread(w->name);
            w->job();
            return 0;
        },
        &work, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) return std::unexpected(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return {};
}
#else
std::expected<void, std::error_code> run_on_new_thread(std::size_t stack_size, const std::string& name,
                                                       std::function<void()> job) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The pthread calls return their error code instead of setting errno, so rc itself goes into
    // the error_code. A size below the system's minimum is refused here.
    if (int rc = pthread_attr_setstacksize(&attr, stack_size); rc != 0) {
        pthread_attr_destroy(&attr);
        return std::unexpected(std::error_code(rc, std::system_category()));
    }
    struct Work {
        std::function<void()> job;
        std::string name;
    } work{std::move(job), name};
    pthread_t thread;
    int rc = pthread_create(
        &thread, &attr,
        [](void* arg) -> void* {
            auto* w = static_cast<Work*>(arg);
            // Linux allows 15 characters plus the terminator and rejects longer names outright,
            // hence the cut; "gen-app-context" is exactly 15 and stays whole.
            pthread_setname_np(pthread_self(), w->name.substr(0, 15).c_str());
            w->job();
            return nullptr;
        },
        &work);
    pthread_attr_destroy(&attr);
    if (rc != 0) return std::unexpected(std::error_code(rc, std::system_category()));
    pthread_join(thread, nullptr);
    return {};
}
#endif

void run_application(Startup startup) {
    ShellBuilder builder;
    builder.setup(startup.setup);
    if (startup.development) builder.development(std::move(*startup.development));

    // The manifest is built by one large routine that gets a thread with a generous stack of its
    // own; the main thread only waits for it.
    std::optional<AppManifest> manifest;
    // A plain bool is enough, because the main thread reads it only after run_on_thread has joined
    // the worker.
    bool panicked = false;
    // No exception may leave the job: it would escape the thread's entry function, so both
    // handlers turn it into a flag.
    auto joined = startup.run_on_thread(startup_stack_size, startup_thread_name, [&] {
        try {
            manifest = startup.build_manifest(EmbeddedAssets{});
        } catch (const std::exception& e) {
            std::fputs(fmt::format("thread '{}' panicked: {}\n", startup_thread_name, e.what()).c_str(), stderr);
            panicked = true;
        } catch (...) {
            std::fputs(fmt::format("thread '{}' panicked\n", startup_thread_name).c_str(), stderr);
            panicked = true;
        }
    });
    if (!joined)
        fail_startup(fmt::format("thread 'main' panicked: unable to create thread with 8MiB stack: {}\n",
                                 debug_rendering(joined.error())));
    // The manifest test also covers a replaced run_on_thread that reports success without having
    // run the job.
    if (panicked || !manifest) fail_startup("the generated application context panicked during its creation\n");

    std::unique_ptr<Platform> platform;
    try {
        // An unset make_platform throws std::bad_function_call, which the handler below reports
        // like any other failure.
        platform = startup.make_platform();
    } catch (const std::exception& e) {
        fail_startup(
            fmt::format("thread 'main' panicked: error while running application: Platform(\"{}\")\n", e.what()));
    }
    if (!platform) fail_startup("thread 'main' panicked: error while running application: Platform(\"no platform\")\n");

    auto status = builder.run(std::move(*manifest), *platform);
    if (!status)
        fail_startup(
            fmt::format("thread 'main' panicked: error while running application: Runtime({:?})\n", status.error()));
    std::fflush(stdout);
    // Runs atexit handlers and static destructors but does not unwind this frame, so the local
    // builder and platform are not destroyed.
    std::exit(*status);
}

}  // namespace vornex
