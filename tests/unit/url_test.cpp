// The URL parser's answers that access decisions rest on. The field-by-field comparison with a
// browser's URL over a wide corpus lives in tests/url.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/url/url.hpp"

namespace vornex::url {
namespace {

struct OriginCase {
    std::string input;
    std::string origin;
};

TEST(UrlOrigin, HostileInputsYieldTheOriginTheyReallyName) {
    const std::vector<OriginCase> cases = {
        // Userinfo and delimiter tricks: the host is what follows the last "@" of the authority.
        {"https://app.vornex.com@evil.com/", "https://evil.com"},
        {"https://app.vornex.com:443@evil.com/", "https://evil.com"},
        {"https://a@app.vornex.com@evil.com/", "https://evil.com"},
        {"https://evil.com\\@app.vornex.com", "https://evil.com"},
        {"https://evil.com/@app.vornex.com", "https://evil.com"},
        {"https://app.vornex.com#@evil.com/", "https://app.vornex.com"},
        {"https://app.vornex.com?@evil.com/", "https://app.vornex.com"},
        {"https:\\\\app.vornex.com\\x", "https://app.vornex.com"},
        {"https:app.vornex.com", "https://app.vornex.com"},
        {"  https://app.vor\nnex.com\t/ ", "https://app.vornex.com"},
        // Lookalikes are other origins.
        {"https://app.vornex.com.evil.com/", "https://app.vornex.com.evil.com"},
        {"https://sub.app.vornex.com/", "https://sub.app.vornex.com"},
        {"https://app.vornex.com./", "https://app.vornex.com."},
        {"http://app.vornex.com/", "http://app.vornex.com"},
        {"wss://app.vornex.com/", "wss://app.vornex.com"},
        // Spellings of the same origin.
        {"HTTPS://APP.Vornex.COM/", "https://app.vornex.com"},
        {"https://app%2Evornex.com/", "https://app.vornex.com"},
        {"https://\xEF\xBD\x81pp.vornex.com/", "https://app.vornex.com"},  // fullwidth "a"
        {"https://app.vornex.com:443/", "https://app.vornex.com"},
        {"https://app.vornex.com:0443/", "https://app.vornex.com"},
        {"https://app.vornex.com:8443/", "https://app.vornex.com:8443"},
        {"http://app.vornex.com:443/", "http://app.vornex.com:443"},
        {"http://localhost:80/", "http://localhost"},
        // Every IPv4 number form is one address.
        {"http://127.0.0.1/", "http://127.0.0.1"},
        {"http://0x7f.1/", "http://127.0.0.1"},
        {"http://017700000001/", "http://127.0.0.1"},
        {"http://2130706433/", "http://127.0.0.1"},
        {"http://127.1/", "http://127.0.0.1"},
        {"http://%31%32%37.0.0.1/", "http://127.0.0.1"},
        {"http://[0:0::1]/", "http://[::1]"},
        {"http://[::ffff:127.0.0.1]/", "http://[::ffff:7f00:1]"},
        // Opaque origins, and blob URLs that carry their creator's.
        {"file:///etc/passwd", "null"},
        {"data:text/html,<script>", "null"},
        {"javascript:alert(1)", "null"},
        {"vornex://localhost/index.html", "null"},
        {"blob:https://app.vornex.com/6e1c", "https://app.vornex.com"},
        {"blob:null/6e1c", "null"},
        {"blob:file:///x", "null"},
        {"blob:blob:https://app.vornex.com/x", "null"},
    };
    for (const auto& c : cases) {
        const auto url = parse(c.input);
        ASSERT_TRUE(url) << c.input;
        EXPECT_EQ(url->origin(), c.origin) << c.input;
    }
}

TEST(UrlParse, RejectsWhatIsNotAUrl) {
    for (const char* input : {"null",
                              "",
                              "   ",
                              "app.vornex.com",
                              "//app.vornex.com/",
                              "http://exa mple.com",
                              "https://[::1",
                              "https://[1::2::3]/",
                              "https://[::1.2.3]/",
                              "http://1.2.3.4.5",
                              "http://1.2.3.09",
                              "http://4294967296",
                              "http://foo.0x1",
                              "https://app.vornex.com:65536/",
                              "https://app.vornex.com:44a/",
                              "http://user@/",
                              "https://a%2Fb/",
                              "https://%zz/",
                              "https://a%00b/",
                              "http://xn--a/",
                              "http://\xE2\x92\x88.com/"}) {
        EXPECT_FALSE(parse(input)) << input;
    }
}

TEST(UrlParse, ResolvesReferencesAgainstABase) {
    struct Case {
        std::string base;
        std::string input;
        std::optional<std::string> href;
    };
    const std::vector<Case> cases = {
        {"https://app.vornex.com/app/index.html?x#y", "assets/a.js", "https://app.vornex.com/app/assets/a.js"},
        {"https://app.vornex.com/app/index.html?x#y", "../../../etc", "https://app.vornex.com/etc"},
        {"https://app.vornex.com/app/index.html?x#y", "%2e%2E/x", "https://app.vornex.com/x"},
        {"https://app.vornex.com/app/index.html?x#y", "..\\x", "https://app.vornex.com/x"},
        {"https://app.vornex.com/app/index.html?x#y", "//evil.com/x", "https://evil.com/x"},
        {"https://app.vornex.com/app/index.html?x#y", "\\\\evil.com", "https://evil.com/"},
        {"https://app.vornex.com/app/index.html?x#y", "?q", "https://app.vornex.com/app/index.html?q"},
        {"https://app.vornex.com/app/index.html?x#y", "#f", "https://app.vornex.com/app/index.html?x#f"},
        {"https://app.vornex.com/app/index.html?x#y", "", "https://app.vornex.com/app/index.html?x"},
        {"https://app.vornex.com/app/index.html?x#y", "https:other", "https://app.vornex.com/app/other"},
        {"https://app.vornex.com/app/index.html?x#y", "http:other", "http://other/"},
        {"file:///C:/dir/file", "/x", "file:///C:/x"},
        {"file:///C:/dir/file", "../../..", "file:///C:/"},
        {"file:///C:/dir/file", "D|/y", "file:///D:/y"},
        {"sc://h/a/b", "../c", "sc://h/c"},
        {"mailto:a@b", "#f", "mailto:a@b#f"},
        {"mailto:a@b", "x", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto base = parse(c.base);
        ASSERT_TRUE(base) << c.base;
        const auto url = parse(c.input, &*base);
        ASSERT_EQ(url.has_value(), c.href.has_value()) << c.input << " against " << c.base;
        if (url) {
            EXPECT_EQ(url->href(), *c.href) << c.input << " against " << c.base;
        }
    }
}

TEST(UrlParse, TellsTheKindOfHost) {
    struct Case {
        std::string input;
        std::optional<HostKind> kind;
        std::string host;
    };
    const std::vector<Case> cases = {
        {"https://App.Vornex.com/", HostKind::Domain, "app.vornex.com"},
        {"https://0x7f.1/", HostKind::IPv4, "127.0.0.1"},
        {"https://[0:0:0:0:0:0:0:1]/", HostKind::IPv6, "[::1]"},
        {"sc://0x7f.1/", HostKind::Opaque, "0x7f.1"},  // IPv4 forms mean nothing to other schemes
        {"file://localhost/x", HostKind::Empty, ""},
        {"sc:opaque", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto url = parse(c.input);
        ASSERT_TRUE(url) << c.input;
        ASSERT_EQ(url->host.has_value(), c.kind.has_value()) << c.input;
        if (!url->host) continue;
        EXPECT_EQ(url->host->kind, *c.kind) << c.input;
        EXPECT_EQ(url->host->serialized, c.host) << c.input;
    }
}

// What is stored or compared is the href; it must read back as the same URL.
TEST(UrlParse, HrefReadsBackAsTheSameUrl) {
    for (const char* input :
         {"web+demo:/.//not-a-host/", "sc:/a/..//b", "https://a@b@c:0443/%2e/x/../y?q'#f", "file://C|/x",
          "http://[::ffff:1.2.3.4]/", "sc://\xC3\xB1:1/?\"", "data:,a b ?x", "https://\xE2\x98\x83.example/"}) {
        const auto url = parse(input);
        ASSERT_TRUE(url) << input;
        const auto again = parse(url->href());
        ASSERT_TRUE(again) << url->href();
        EXPECT_EQ(*again, *url) << input;
        EXPECT_EQ(again->href(), url->href()) << input;
    }
}

}  // namespace
}  // namespace vornex::url
