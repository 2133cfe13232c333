// Feeds arbitrary bytes to the URL parser, and checks that every URL it accepts serialises to an
// href that parses back to the same URL: hrefs are what the shell stores and compares.
#include "support/url/url.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // A U+0001 byte, which the parser strips from the ends and percent-encodes elsewhere anyway,
    // splits the data into input and base so that relative resolution is fuzzed too.
    const std::size_t split = input.find('\x01');
    std::optional<vornex::url::Url> base;
    if (split != std::string_view::npos) base = vornex::url::parse(input.substr(split + 1));
    const auto url = vornex::url::parse(input.substr(0, split), base ? &*base : nullptr);
    if (!url) return 0;

    const std::string href = url->href();
    const auto again = vornex::url::parse(href);
    if (!again || again->href() != href || *again != *url) std::abort();
    // The getters must not throw or trip the sanitisers on anything the parser accepted.
    (void)url->origin();
    (void)url->host_port();
    (void)url->search();
    (void)url->hash();
    return 0;
}
