// The per-call authorisation step (command split, origin classification, allow-list lookup)
// against a baseline of one ordered-map lookup, measured in the same run. Prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

#include "access/authorisation.hpp"
#include "manifest/app_manifest.hpp"

namespace {

using namespace vornex;

const AppManifest& manifest() {
    // Built on the first call and then shared. Both benchmarks make that call before their timed
    // loop, so building the manifest is not measured.
    static const AppManifest m = build_app_manifest(EmbeddedAssets{});
    return m;
}

void BM_Baseline_OrderedMapLookup(benchmark::State& state) {
    // Holds the same keys as the real allow-list, so the baseline searches a map of the same size
    // with the same string comparisons; the grants are replaced by a plain 1.
    std::map<std::string, int, std::less<>> map;
    for (const auto& [key, grants] : manifest().access.allowed) map.emplace(key, 1);
    std::string_view key = "plugin:window|inner_size";
    for (auto _ : state) benchmark::DoNotOptimize(map.find(key));
}
BENCHMARK(BM_Baseline_OrderedMapLookup);

void BM_Authorise(benchmark::State& state) {
    OriginClassifier origins(manifest().build.frontend.url, {*url::parse("http://vornex.localhost/")});
    AccessControl access(manifest().access);
    const auto page = *url::parse("https://app.vornex.com/dashboard");
    const std::string command = "plugin:window|inner_size";
    auto window_label = [] { return std::string("main"); };
    for (auto _ : state) {
        // The three steps run in sequence as for a real call. The lookup includes taking its lock,
        // building the window label and copying the matching grants, none of which the baseline
        // pays for.
        auto split = split_command(command);
        benchmark::DoNotOptimize(split);
        auto origin = origins.classify(page);
        auto grants = access.lookup(command, window_label, "main", origin);
        benchmark::DoNotOptimize(grants);
    }
}
BENCHMARK(BM_Authorise);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Keyed by benchmark name, so that Finalize can pair the two results whatever order they
        // ran in.
        for (const auto& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        double base = times_["BM_Baseline_OrderedMapLookup"], auth = times_["BM_Authorise"];
        // Indexing the map yields 0 for a benchmark that did not run, for example one filtered out
        // on the command line; without a baseline there is no ratio to divide by.
        if (base > 0)
            std::printf("authorisation: %.1f ns per call, %.2fx one ordered-map lookup (target: well under 1000 ns)\n",
                        auth, auth / base);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
