#pragma once
// Text formatting. The standard library of our compilers has no <format> yet, so {fmt} serves,
// header-only so that every toolchain (gcc, clang with libc++ for the fuzzers) links it alike.
#include <fmt/format.h>
#include <fmt/ranges.h>
