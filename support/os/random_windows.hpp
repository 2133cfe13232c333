#pragma once
// The random sources of Windows, named so that tests can try each one. `fill_random` takes
// `ProcessPrng` where the system has it (Windows 10 and later) and falls back to
// `BCryptGenRandom` with the system's preferred generator (older systems, and Wine, which has no
// bcryptprimitives.dll).
#include <cstdint>
#include <span>

namespace vornex::windows_random {

enum class Source { ProcessPrng, BCryptGenRandom };

// The source `fill_random` uses on this system.
Source preferred_source();
// Fills `out` from `source`; false when the system lacks that source or it failed.
bool fill_from(Source source, std::span<std::uint8_t> out);

}  // namespace vornex::windows_random
