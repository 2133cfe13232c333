#pragma once
// Instruction counts under valgrind's callgrind: unlike CPU time, the count of one piece of code
// is the same from run to run on a busy machine, so small changes in the core call show.
//
// A benchmark program that counts runs itself again under callgrind with `--count <figure>`; the
// child runs the figure's code once to warm up, then `count_calls` runs it `calls` more times with
// collection on (callgrind collects only inside the function named below), and the parent reads
// the total from callgrind's output file. Nothing is counted where valgrind is not installed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/format.hpp"

// Only this function is collected: its name is what callgrind's --toggle-collect matches.
extern "C" __attribute__((noipa)) void vornex_bench_counted_calls(const std::function<void()>* run, int calls) {
    for (int i = 0; i < calls; ++i) (*run)();
}

namespace vornex::bench {

inline constexpr int counted_calls = 200;

// In the child: runs `run` once, then `counted_calls` times inside the collected function.
inline void count_calls(const std::function<void()>& run) {
    run();
    vornex_bench_counted_calls(&run, counted_calls);
}

// In the parent: instructions per call of `figure`, counted in a child run of `program`; nothing
// when valgrind is missing or the child failed.
inline std::optional<double> instructions_per_call(std::string_view program, std::string_view figure) {
    if (std::system("command -v valgrind >/dev/null 2>&1") != 0) return std::nullopt;
    auto out = fmt::format("/tmp/vornex-bench-callgrind-{}-{}.out", ::getpid(), figure);
    auto command = fmt::format(
        "valgrind --tool=callgrind --collect-atstart=no --toggle-collect=vornex_bench_counted_calls "
        "--callgrind-out-file={} '{}' --count {} >/dev/null 2>&1",
        out, program, figure);
    const int status = std::system(command.c_str());
    std::optional<double> result;
    if (status == 0) {
        std::ifstream file(out);
        for (std::string line; std::getline(file, line);) {
            // "summary: <Ir>" (or "totals:" in older output) holds the collected instruction count.
            for (std::string_view label : {"summary: ", "totals: "})
                if (line.starts_with(label)) result = std::strtod(line.c_str() + label.size(), nullptr) / counted_calls;
        }
    }
    std::remove(out.c_str());
    return result;
}

}  // namespace vornex::bench
