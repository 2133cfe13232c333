// The scheme transport's request reader. The input is split as an HTTP request would be: the
// method on the first line, the URL on the second, "name: value" header lines up to an empty
// line, and the body after it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/scheme_transport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto next_line = [&]() {
        auto end = input.find('\n');
        auto line = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        return line;
    };
    vornex::SchemeRequest request;
    request.method = std::string(next_line());
    request.url = std::string(next_line());
    while (!input.empty()) {
        auto line = next_line();
        if (line.empty()) break;
        auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        auto value = line.substr(colon + 1);
        if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        request.headers.add(std::string(line.substr(0, colon)), std::string(value));
    }
    request.body.assign(input.begin(), input.end());
    auto read = vornex::scheme::read_request(request);
    if (read) (void)vornex::scheme::reply(vornex::Reply(std::move(read->body)));
    return 0;
}
