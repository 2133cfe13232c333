// How the core's costs grow with what a page holds: each figure is the cost of one operation with
// N things held, printed against the same operation with one held, measured in this run. A flat
// cost prints ratios near 1; a cost linear in N prints ratios near N.
//
//   listen         one `event|listen` with N listeners of the same event held, or of N other events
//   table lookup   one `menu|is_enabled` with N entries in the web view's resource table
//   menu append    one `menu|append` of one item to a held menu of N items
//   menu items     `menu|items` of a menu of N items, per item
//   calls in flight  N worker calls (`window|title`) sent before the first is answered, per call
//
// Times are CPU time of this process, the median of five rounds; each round repeats the operation
// often enough to take several milliseconds.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/headless/headless_platform.hpp"
#include "shell/builder.hpp"
#include "support/format.hpp"
#include "vornex/build_config.hpp"

namespace {

using namespace vornex;

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A whole shell on the headless platform, driven from this thread (which plays the main thread).
class Core {
public:
    Core() {
        shell_ = std::move(*builder_.build(build_app_manifest(EmbeddedAssets{}), platform_));
        platform_.take_evaluated();
    }

    // Sends a call; `done` counts its answer once it comes (workers answer through the main thread).
    void send(std::string command, Json body, const std::shared_ptr<int>& done) {
        BridgeRequest request;
        request.command = std::move(command);
        request.page_url = page_;
        request.body = std::move(body);
        request.invoke_key = builder_.invoke_key().text();
        shell_->router().invoke("main", std::move(request), [this, done](Reply r) {
            if (!r) throw std::runtime_error(r.error());
            platform_.post([done] { ++*done; });
        });
    }

    // One call, answered: its JSON value.
    Json call(std::string command, Json body) {
        Json answer;
        BridgeRequest request;
        request.command = std::move(command);
        request.page_url = page_;
        request.body = std::move(body);
        request.invoke_key = builder_.invoke_key().text();
        bool answered = false;
        shell_->router().invoke("main", std::move(request), [&](Reply r) {
            if (!r) throw std::runtime_error(r.error());
            answer = std::move(std::get<Json>(*r));
            answered = true;
        });
        if (!answered) platform_.pump_until([&] { return answered; });
        return answer;
    }

    void wait(const std::shared_ptr<int>& done, int count) {
        platform_.pump_until([&] { return *done >= count; }, std::chrono::minutes(1));
    }
    void forget_scripts() { platform_.take_evaluated(); }

    Json held;  // what a figure's measured operation works on

private:
    HeadlessPlatform platform_;
    ShellBuilder builder_;
    std::unique_ptr<Shell> shell_;
    url::Url page_ = *url::parse(build::frontend_location);
};

Json listen_body(const std::string& event) {
    return Json{{"event", event}, {"target", {{"kind", "Any"}}}, {"handler", 1}};
}

Json new_menu(Core& core) {
    return core.call("plugin:menu|new", {{"kind", "Menu"}, {"options", nullptr}, {"handler", "__CHANNEL__:1"}});
}

Json menu_target(const Json& ref) {
    return Json{{"rid", ref[0]}, {"kind", "Menu"}};
}

Json items_body(const Json& menu, int count) {
    Json body = menu_target(menu);
    body["items"] = Json::array();
    for (int i = 0; i < count; ++i) body["items"].push_back({{"text", fmt::format("item {}", i)}});
    return body;
}

// One figure: `prepare(core, n)` builds a shell's state with N held, then `run(core, n)` does the
// measured operation and answers how many operations it did.
struct Figure {
    std::string name;
    std::vector<int> sizes;
    std::function<void(Core&, int)> prepare;
    std::function<int(Core&, int)> run;
    int max_ops = 1'000'000;
};

constexpr int rounds = 5;
constexpr double round_seconds = 0.004;

// CPU seconds per operation at N: the median of `rounds` rounds, each on a fresh shell.
double cost(const Figure& figure, int n) {
    std::vector<double> per_op;
    for (int r = 0; r < rounds; ++r) {
        Core core;
        figure.prepare(core, n);
        core.forget_scripts();
        int ops = 0;
        const double start = cpu_seconds();
        double spent = 0;
        do {
            ops += figure.run(core, n);
            spent = cpu_seconds() - start;
        } while (spent < round_seconds && ops < figure.max_ops);
        per_op.push_back(spent / ops);
    }
    std::ranges::sort(per_op);
    return per_op[per_op.size() / 2];
}

std::vector<Figure> figures() {
    const std::vector<int> listeners = {1, 10, 100, 1000, 4000};
    const std::vector<int> entries = {1, 10, 100, 1000, 9000};
    // A menu shows at most 800 entries: the menu sizes stop below that with room for the appends.
    const std::vector<int> menu_items = {1, 10, 100, 250};
    // Listens add to what is held; the limit is 4,096 a page, so each round listens at most 64 times.
    auto listen_more = [](Core& core, int) {
        for (int i = 0; i < 16; ++i) core.call("plugin:event|listen", listen_body("measured"));
        return 16;
    };
    return {
        {"listen, N listeners of this event held", listeners,
         [](Core& core, int n) {
             for (int i = 1; i < n; ++i) core.call("plugin:event|listen", listen_body("measured"));
         },
         listen_more, 64},
        {"listen, N listeners of other events held", listeners,
         [](Core& core, int n) {
             for (int i = 1; i < n; ++i) core.call("plugin:event|listen", listen_body(fmt::format("other-{}", i)));
         },
         listen_more, 64},
        {"table lookup, N entries in the table", entries,
         [](Core& core, int n) {
             for (int i = 1; i < n; ++i) new_menu(core);
             core.held = core.call("plugin:menu|new",
                                   {{"kind", "MenuItem"}, {"options", nullptr}, {"handler", "__CHANNEL__:1"}});
         },
         [](Core& core, int) {
             core.call("plugin:menu|is_enabled", Json{{"rid", core.held[0]}, {"kind", "MenuItem"}});
             return 1;
         }},
        {"menu append, N items held", menu_items,
         [](Core& core, int n) {
             core.held = new_menu(core);
             core.call("plugin:menu|append", items_body(core.held, n));
         },
         [](Core& core, int) {
             core.call("plugin:menu|append", items_body(core.held, 1));
             return 1;
         },
         // within the 800 entries of a menu
         500},
        {"menu items, per item of N", menu_items,
         [](Core& core, int n) {
             core.held = new_menu(core);
             core.call("plugin:menu|append", items_body(core.held, n));
         },
         [](Core& core, int n) {
             core.call("plugin:menu|items", menu_target(core.held));
             return n;
         }},
        {"calls in flight, per call of N", listeners, [](Core&, int) {},
         [](Core& core, int n) {
             auto done = std::make_shared<int>(0);
             for (int i = 0; i < n; ++i) core.send("plugin:window|title", Json::object(), done);
             core.wait(done, n);
             return n;
         }},
    };
}

}  // namespace

int main() {
    fmt::print("Scaling (CPU time per operation with N held, and its ratio to N = 1)\n");
    for (const auto& figure : figures()) {
        fmt::print("  {}\n", figure.name);
        double base = 0;
        for (int n : figure.sizes) {
            const double seconds = cost(figure, n);
            if (n == figure.sizes.front()) base = seconds;
            fmt::print("    N = {:>5}  {:9.2f} µs  {:7.2f}x N = 1\n", n, seconds * 1e6, seconds / base);
        }
    }
    return 0;
}
