#include "support/base64.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vornex {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    // RFC 4648, section 10, then the two characters past the letters and digits, and zero bytes.
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF", "+/8="},
        {std::string(3, '\0'), "AAAA"},
    };
    for (const auto& [text, encoded] : vectors) {
        EXPECT_EQ(base64::encode(bytes_of(text)), encoded);
        EXPECT_EQ(base64::decode(encoded), bytes_of(text)) << encoded;
    }
}

TEST(Base64, EveryByteValueRoundTripsAtEveryPaddingLength) {
    std::vector<std::uint8_t> all(256);
    std::iota(all.begin(), all.end(), std::uint8_t{0});
    for (std::size_t cut = 0; cut < 3; ++cut) {
        const std::vector<std::uint8_t> bytes(all.begin(), all.end() - static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(base64::decode(base64::encode(bytes)), bytes) << bytes.size();
    }
}

TEST(Base64, DecodingStopsAtPaddingAndRefusesOtherAlphabets) {
    const struct {
        std::string_view text;
        std::optional<std::vector<std::uint8_t>> bytes;
    } cases[] = {
        {"Zg", bytes_of("f")},           // padding left out
        {"Zm8", bytes_of("fo")},         // padding left out
        {"Zg==Zm9v", bytes_of("f")},     // nothing after the padding is read
        {"Z", bytes_of("")},             // six bits make no byte
        {"-_8=", std::nullopt},          // the URL-safe alphabet
        {"Zm9v Zg==", std::nullopt},     // white space
        {"Zm9v\n", std::nullopt},        // a line break
        {"Zm9v\xC3\xA9", std::nullopt},  // non-ASCII
    };
    for (const auto& c : cases) EXPECT_EQ(base64::decode(c.text), c.bytes) << c.text;
}

}  // namespace
}  // namespace vornex
