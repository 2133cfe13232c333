// Parses URLs the way the shell does and prints what the URL API would report for each.
// Reads one JSON object per line from stdin, {"input": URL} or {"input": URL, "base": BASE}, and
// answers one JSON object per line: the URL's components, {"failure": true} when the URL (or
// its base) does not parse, or {"error": "..."} for a line that is not such an object.
#include "support/json.hpp"
#include "support/url/url.hpp"

#include <iostream>
#include <string>

namespace {

vornex::Json describe(const vornex::Json& request) {
    using vornex::Json;
    if (!request.is_object()) return Json{{"error", "expected a JSON object"}};
    const auto input = request.find("input");
    if (input == request.end() || !input->is_string()) return Json{{"error", "\"input\" must be a string"}};
    std::optional<vornex::url::Url> base;
    if (const auto base_member = request.find("base"); base_member != request.end() && !base_member->is_null()) {
        if (!base_member->is_string()) return Json{{"error", "\"base\" must be a string"}};
        base = vornex::url::parse(base_member->get_ref<const std::string&>());
        if (!base) return Json{{"failure", true}};
    }
    const auto url = vornex::url::parse(input->get_ref<const std::string&>(), base ? &*base : nullptr);
    if (!url) return Json{{"failure", true}};
    return Json{
        {"href", url->href()},       {"protocol", url->protocol()}, {"username", url->username},
        {"password", url->password}, {"host", url->host_port()},    {"hostname", url->hostname()},
        {"port", url->port_text()},  {"pathname", url->pathname()}, {"search", url->search()},
        {"hash", url->hash()},       {"origin", url->origin()},
    };
}

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        vornex::Json answer;
        try {
            answer = describe(vornex::Json::parse(line));
        } catch (const vornex::Json::exception& e) {
            answer = vornex::Json{{"error", e.what()}};
        }
        std::cout << answer.dump(-1, ' ', false, vornex::Json::error_handler_t::replace) << '\n';
        std::cout.flush();
    }
    return 0;
}
