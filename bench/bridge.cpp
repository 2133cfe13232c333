// The bridge's cost: one small JSON call through the whole core, and a large raw body through the
// scheme transport, each against a baseline measured in the same run. The small call is also
// counted in instructions (under callgrind, when valgrind is installed), which a busy machine
// leaves unchanged.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>

#include "backends/headless/headless_platform.hpp"
#include "instructions.hpp"
#include "shell/builder.hpp"
#include "support/format.hpp"
#include "vornex/names.hpp"

namespace {

using namespace vornex;

// "plugin:probe|reply" answers at once: what remains is the bridge's own work.
Reply probe(Invocation& call) {
    if (std::holds_alternative<Bytes>(call.body))
        return ok(static_cast<std::uint64_t>(std::get<Bytes>(call.body).size()));
    return ok(nullptr);
}

struct Bench {
    HeadlessPlatform platform;
    ShellBuilder builder;
    std::unique_ptr<Shell> shell;

    Bench() {
        auto manifest = build_app_manifest(EmbeddedAssets{});
        manifest.access.allowed["plugin:probe|reply"] = manifest.access.allowed.at("plugin:event|emit");
        shell = std::move(*builder.build(std::move(manifest), platform));
        shell->router().add("probe", CommandNamespace({{"reply", probe}}));
    }

    SchemeRequest request(std::string_view type, Bytes body) const {
        SchemeRequest r;
        r.method = "POST";
        r.url = "http://ipc.localhost/plugin%3Aprobe%7Creply";
        r.headers.add("Content-Type", std::string(type));
        r.headers.add(std::string(names::invoke_key_header), builder.invoke_key().text());
        r.headers.add("Origin", "https://app.vornex.com");
        r.headers.add(std::string(names::callback_header), "1");
        r.headers.add(std::string(names::error_header), "2");
        r.body = std::move(body);
        return r;
    }
};

Bench& bench() {
    static Bench instance;
    return instance;
}

struct Figures {
    double call_ns = 0, lookup_ns = 0, raw_bytes_per_second = 0, memcpy_bytes_per_second = 0;
} figures;

constexpr std::size_t large_body = 16 * 1024 * 1024;
// What one small call may cost, request checks to reply, in CPU time.
constexpr double call_bound_ns = 1000;

// What one small call may cost, in instructions.
constexpr double call_bound_instructions = 15000;

// One small JSON call, request to reply; the status it got.
int small_json_call() {
    static const Bytes body{'{', '"', 'a', '"', ':', '1', '}'};
    auto& b = bench();
    int status = 0;
    // Building the request counts too: a backend builds one for every call.
    b.shell->on_scheme_request("main", b.request("application/json", body),
                               [&](SchemeResponse r) { status = r.status; });
    return status;
}

void SmallJsonCall(benchmark::State& state) {
    int status = 0;
    for (auto _ : state) {
        status = small_json_call();
        benchmark::DoNotOptimize(status);
    }
    if (status != 200) state.SkipWithError("the call failed");
}

struct LookupTable {
    std::map<std::string, int, std::less<>> table;
    const std::string key = "plugin:ns4|command_40";
    LookupTable() {
        for (int i = 0; i < 88; ++i) table.emplace(fmt::format("plugin:ns{}|command_{}", i % 9, i), i);
    }
};

const LookupTable& lookup_table() {
    static const LookupTable instance;
    return instance;
}

void MapLookupBaseline(benchmark::State& state) {
    const auto& t = lookup_table();
    for (auto _ : state) benchmark::DoNotOptimize(t.table.find(t.key));
}

void LargeRawBody(benchmark::State& state) {
    auto& b = bench();
    Bytes source(large_body, 0x5A);
    for (auto _ : state) {
        // The page's body arrives in a buffer of its own: filling it is not the transport's work.
        state.PauseTiming();
        Bytes body = source;
        state.ResumeTiming();
        int status = 0;
        b.shell->on_scheme_request("main", b.request("application/octet-stream", std::move(body)),
                                   [&](SchemeResponse r) { status = r.status; });
        benchmark::DoNotOptimize(status);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(large_body));
}

void MemcpyBaseline(benchmark::State& state) {
    Bytes source(large_body, 0x5A), target(large_body);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), large_body);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(large_body));
}

BENCHMARK(SmallJsonCall);
BENCHMARK(MapLookupBaseline);
BENCHMARK(LargeRawBody)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyBaseline)->Unit(benchmark::kMillisecond);

// Keeps the per-iteration CPU times of each run for the summary: on a shared machine the wall
// clock also counts the time spent waiting for a core.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            double ns = run.GetAdjustedCPUTime() * (run.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
            double bytes_per_second = ns > 0 ? double(large_body) / (ns * 1e-9) : 0;
            auto name = run.benchmark_name();
            if (name == "SmallJsonCall") figures.call_ns = ns;
            if (name == "MapLookupBaseline") figures.lookup_ns = ns;
            if (name == "LargeRawBody") figures.raw_bytes_per_second = bytes_per_second;
            if (name == "MemcpyBaseline") figures.memcpy_bytes_per_second = bytes_per_second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // A child run under callgrind: one figure's code, counted.
    if (argc == 3 && std::string_view(argv[1]) == "--count") {
        const std::string_view figure = argv[2];
        if (figure == "call") bench::count_calls([] { benchmark::DoNotOptimize(small_json_call()); });
        if (figure == "lookup")
            bench::count_calls([] { benchmark::DoNotOptimize(lookup_table().table.find(lookup_table().key)); });
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (figures.call_ns > 0 && figures.lookup_ns > 0)
        fmt::print(
            "small JSON call: {:.2f} of the {:.0f} ns bound ({:.0f} ns CPU per call) (target <= 1), {:.1f}x one "
            "map lookup\n",
            figures.call_ns / call_bound_ns, call_bound_ns, figures.call_ns, figures.call_ns / figures.lookup_ns);
    auto call_instructions = bench::instructions_per_call(argv[0], "call");
    auto lookup_instructions = bench::instructions_per_call(argv[0], "lookup");
    if (call_instructions && lookup_instructions)
        fmt::print(
            "small JSON call: {:.2f} of the {:.0f} instruction bound ({:.0f} instructions per call, callgrind) "
            "(target <= 1), {:.1f}x one map lookup\n",
            *call_instructions / call_bound_instructions, call_bound_instructions, *call_instructions,
            *call_instructions / *lookup_instructions);
    else
        fmt::print("small JSON call: instructions not counted (valgrind is not installed)\n");
    if (figures.raw_bytes_per_second > 0 && figures.memcpy_bytes_per_second > 0)
        fmt::print("16 MiB raw body: {:.2f} of memcpy speed (CPU time) (target >= 0.5)\n",
                   figures.raw_bytes_per_second / figures.memcpy_bytes_per_second);
    return 0;
}
