// The WebView2 environment's inputs and the byte streams of web resource requests and responses.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <numeric>

#include "backends/win32/webview2_loader.hpp"
#include "backends/win32/win32_streams.hpp"

namespace vornex::win32 {
namespace {

// Checks how browser arguments are built from a WebviewSetup, and how streams are read back and
// served through IStream. The argument cases run from a table, comparing whole strings, so the
// order of the switches and the spaces between them count. The stream tests compare against a
// generated byte pattern: one drains a system memory stream with read_all, the other drives the
// stream from make_bytes_stream through size, full read, seek and refusals.
TEST(WebView2BrowserArguments, FollowTheWindowsSettings) {
    const std::string defaults = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,BackForwardCache";
    const std::string autoplay = " --autoplay-policy=no-user-gesture-required";
    struct Case {
        const char* name;
        std::optional<std::string> own;
        std::optional<ProxyServer> proxy;
        bool autoplay;
        std::string expected;
    };
    // The window's own text replaces everything, so its case sets a proxy and autoplay that must
    // not show up. A proxy without a port still keeps the colon after the host.
    const Case cases[] = {
        {"the main window", std::nullopt, std::nullopt, true, defaults + autoplay},
        {"an HTTP proxy", std::nullopt, ProxyServer{ProxyServer::Kind::Http, "proxy.example", 3128}, true,
         defaults + autoplay + " --proxy-server=http://proxy.example:3128"},
        {"a SOCKS proxy without a port", std::nullopt, ProxyServer{ProxyServer::Kind::Socks5, "[::1]", std::nullopt},
         true, defaults + autoplay + " --proxy-server=socks5://[::1]:"},
        {"no autoplay", std::nullopt, std::nullopt, false, defaults},
        {"the window's own text, verbatim", std::string("--lang=de"),
         ProxyServer{ProxyServer::Kind::Http, "proxy.example", 80}, true, "--lang=de"},
    };
    for (const auto& c : cases) {
        WebviewSetup setup;
        setup.browser_args = c.own;
        setup.proxy = c.proxy;
        setup.autoplay = c.autoplay;
        EXPECT_EQ(webview2_browser_arguments(setup), c.expected) << c.name;
    }
}

// The values wrap after 255, so the byte at index i is i % 256; a lost or shifted piece shows up
// unless it moves the data by a multiple of 256.
std::vector<std::uint8_t> counting_bytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

TEST(WebView2Streams, ReadAllKeepsTheBytesOfTheLastShortRead) {
    // The system's memory streams answer S_FALSE with the final bytes: they must not be lost.
    for (std::size_t size : {0u, 1u, 65535u, 65536u, 200000u}) {
        const auto bytes = counting_bytes(size);
        IStream* system = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
        ASSERT_NE(system, nullptr);
        auto read = read_all(system);
        // Released before the assertion, which would leave the test early and leak the reference.
        system->Release();
        ASSERT_TRUE(read) << size;
        EXPECT_EQ(*read, bytes) << size;
    }
}

TEST(WebView2Streams, BytesStreamReadsSeeksAndReportsItsSize) {
    const auto bytes = counting_bytes(100000);
    auto stream = make_bytes_stream(bytes);
    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, bytes.size());
    EXPECT_EQ(*read_all(stream.get()), bytes);

    LARGE_INTEGER back{};
    back.QuadPart = -10;
    ULARGE_INTEGER now{};
    // Seeking from the end makes the result independent of where read_all left the position:
    // 100000 - 10 = 99990.
    ASSERT_EQ(stream->Seek(back, STREAM_SEEK_END, &now), S_OK);
    EXPECT_EQ(now.QuadPart, bytes.size() - 10);
    std::uint8_t tail[16]{};
    ULONG got = 0;
    // Only 10 bytes remain for a 16-byte buffer, so the read is short: S_FALSE with the count in
    // `got`. The first byte is 99990 % 256 = 150.
    EXPECT_EQ(stream->Read(tail, sizeof tail, &got), S_FALSE);
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(tail[0], bytes[bytes.size() - 10]);

    back.QuadPart = -1;
    EXPECT_NE(stream->Seek(back, STREAM_SEEK_SET, nullptr), S_OK) << "before the start";
    EXPECT_NE(stream->Write(tail, 1, nullptr), S_OK) << "read-only";

    IUnknown* agile = nullptr;
    EXPECT_EQ(stream->QueryInterface(IID_IAgileObject, reinterpret_cast<void**>(&agile)), S_OK);
    // A successful QueryInterface added a reference, which has to be given back.
    if (agile) agile->Release();
}

}  // namespace
}  // namespace vornex::win32
