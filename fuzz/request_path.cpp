// The scheme transport's shortcut for the usual request URL against the full URL parser: whenever
// the shortcut answers, the parser must accept the URL and report the same path. The first byte
// picks an origin to put before the rest, so that the shortcut's own forms are reached at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge/wire.hpp"
#include "support/url/url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr std::string_view origins[] = {"http://ipc.localhost/", "https://ipc.localhost/", "ipc://localhost/", ""};
    std::string url(origins[data[0] % 4]);
    url.append(reinterpret_cast<const char*>(data + 1), size - 1);

    auto shortcut = vornex::wire::plain_request_path(url);
    if (!shortcut) return 0;
    auto parsed = vornex::url::parse(url);
    if (!parsed || parsed->pathname() != "/" + std::string(*shortcut)) std::abort();
    return 0;
}
