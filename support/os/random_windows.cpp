// The random source on Windows. ProcessPrng is looked up at run time, never imported: a static
// import of a DLL the system lacks would stop the program before it starts.
#include "support/os/random_windows.hpp"

#include <windows.h>
// bcrypt.h uses the types that windows.h declares.
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "support/random.hpp"

namespace vornex {
namespace windows_random {
namespace {

using ProcessPrngFn = BOOL(WINAPI*)(PBYTE, SIZE_T);

ProcessPrngFn process_prng() {
    static const auto function = [] {
        HMODULE module = LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return module ? reinterpret_cast<ProcessPrngFn>(reinterpret_cast<void*>(GetProcAddress(module, "ProcessPrng")))
                      : nullptr;
    }();
    return function;
}

bool fill_from_bcrypt(std::span<std::uint8_t> out) {
    // BCryptGenRandom takes a 32-bit length.
    while (!out.empty()) {
        const auto chunk = static_cast<ULONG>(std::min<std::size_t>(out.size(), std::numeric_limits<ULONG>::max()));
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out.data(), chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
        out = out.subspan(chunk);
    }
    return true;
}

}  // namespace

Source preferred_source() {
    return process_prng() ? Source::ProcessPrng : Source::BCryptGenRandom;
}

bool fill_from(Source source, std::span<std::uint8_t> out) {
    switch (source) {
        case Source::ProcessPrng: {
            const auto function = process_prng();
            // ProcessPrng is documented never to fail once it exists.
            return function && function(out.data(), out.size());
        }
        case Source::BCryptGenRandom:
            return fill_from_bcrypt(out);
    }
    return false;
}

}  // namespace windows_random

void fill_random(std::span<std::uint8_t> out) {
    if (windows_random::fill_from(windows_random::preferred_source(), out)) return;
    std::fputs("the system random source is unavailable\n", stderr);
    std::abort();
}

}  // namespace vornex
