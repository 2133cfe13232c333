// The header and path readers that every scheme call goes through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/wire.hpp"

namespace vornex::wire {
namespace {

TEST(VisibleAscii, EveryByteCountsWhereverItSitsInTheText) {
    // The check reads eight bytes at a time: each length and each place of a bad byte must tell,
    // across and within blocks and in the tail.
    const std::vector<char> bad = {'\0', '\x1f', '\x7f', '\x80', '\xff', '\n'};
    for (std::size_t length = 1; length <= 19; ++length) {
        const std::string plain(length, 'k');
        EXPECT_TRUE(is_visible_ascii(plain)) << length;
        for (std::size_t at = 0; at < length; ++at) {
            std::string text = plain;
            text[at] = '\t';
            EXPECT_TRUE(is_visible_ascii(text)) << "tab at " << at << " of " << length;
            for (char c : bad) {
                text[at] = c;
                EXPECT_FALSE(is_visible_ascii(text)) << int(c) << " at " << at << " of " << length;
            }
        }
    }
    EXPECT_TRUE(is_visible_ascii(""));
    EXPECT_TRUE(is_visible_ascii(" ~ !\"#}~  0123456789abcdefABCDEF"));
}

TEST(PercentDecode, DecodesAndReplacesIllFormedUtf8) {
    struct Case {
        std::string text, decoded;
    };
    const std::vector<Case> cases = {
        {"plugin%3Aapp%7Cversion", "plugin:app|version"},
        {"100%", "100%"},
        {"%zz%4", "%zz%4"},
        {"%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9"},
        {"\xC3\xA9", "\xC3\xA9"},  // a literal well-formed sequence stays
        {"a%FFb",
         "a\xEF\xBF\xBD"
         "b"},                       // an encoded stray byte becomes U+FFFD
        {"a\xC3", "a\xEF\xBF\xBD"},  // so does a literal truncated one
        {"%E2%82", "\xEF\xBF\xBD"},  // a maximal subpart is one U+FFFD
    };
    for (const auto& [text, decoded] : cases) EXPECT_EQ(percent_decode_lossy(text), decoded) << text;
}

}  // namespace
}  // namespace vornex::wire
