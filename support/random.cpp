#include "support/random.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/random.h>
#include <cerrno>
#endif

namespace vornex {

void fill_random(std::span<std::uint8_t> out) {
#if defined(_WIN32)
    // ProcessPrng lives in bcryptprimitives.dll from Windows 10 on; it cannot fail.
    using ProcessPrngFn = BOOL(WINAPI*)(PBYTE, SIZE_T);
    static const auto process_prng = [] {
        HMODULE module = LoadLibraryW(L"bcryptprimitives.dll");
        return module ? reinterpret_cast<ProcessPrngFn>(GetProcAddress(module, "ProcessPrng")) : nullptr;
    }();
    if (process_prng && process_prng(out.data(), out.size())) return;
    std::fputs("the system random source is unavailable\n", stderr);
    std::abort();
#else
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "the system random source failed: %s\n", std::strerror(errno));
            std::abort();
        }
        done += static_cast<std::size_t>(n);
    }
#endif
}

std::uint32_t random_u32() {
    std::uint8_t bytes[4];
    fill_random(bytes);
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace vornex
