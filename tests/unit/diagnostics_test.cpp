// A diagnostic that repeats is written once, then as a count at most once per period.
#include "support/diagnostics.hpp"

#include <gtest/gtest.h>

namespace vornex {
namespace {

TEST(ThrottledDiagnostic, WritesTheFirstThenACountPerPeriod) {
    using namespace std::chrono_literals;
    ThrottledDiagnostic wrong_key("dropped a call", "dropped {} more calls", 10s);
    const ThrottledDiagnostic::Clock::time_point start{};
    EXPECT_EQ(wrong_key.occurred(start + 1s), "dropped a call");
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(wrong_key.occurred(start + 2s)) << i;
    EXPECT_EQ(wrong_key.occurred(start + 11s), "dropped 1001 more calls");
    EXPECT_FALSE(wrong_key.occurred(start + 12s));
    EXPECT_EQ(wrong_key.occurred(start + 21s), "dropped 2 more calls");
}

}  // namespace
}  // namespace vornex
