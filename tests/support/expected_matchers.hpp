#pragma once
// Matchers for std::expected results. Reading `.error()` of a result that holds a value is
// undefined behaviour: a fault that makes a refusal succeed could crash the whole test binary
// instead of failing one expectation. These look at the value first.
#include <gmock/gmock.h>

namespace vornex {

// The result holds an error equal to `error`.
MATCHER_P(IsErrorWith, error,
          std::string(negation ? "is not" : "is") + " an error equal to " + ::testing::PrintToString(error)) {
    if (arg.has_value()) {
        *result_listener << "which holds a value";
        return false;
    }
    if (arg.error() == error) return true;
    *result_listener << "which holds the error " << ::testing::PrintToString(arg.error());
    return false;
}

}  // namespace vornex
