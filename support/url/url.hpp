#pragma once
// A URL parser written from the WHATWG URL Standard: the basic URL parser with its state
// machine, host parsing (domain with UTS 46 domain-to-ASCII, IPv4 in all its number forms, IPv6,
// opaque hosts), the percent-encode sets, serialisation and origins.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornex::url {

enum class HostKind { Domain, IPv4, IPv6, Opaque, Empty };

struct Host {
    HostKind kind = HostKind::Empty;
    std::string serialized;  // "example.com", "1.2.3.4", "[::1]", opaque text, or ""
    bool operator==(const Host&) const = default;
};

struct Url {
    std::string scheme;  // lower case, without ':'
    std::string username;
    std::string password;
    std::optional<Host> host;
    std::optional<std::uint16_t> port;  // never the scheme's default port
    bool has_opaque_path = false;
    std::string opaque_path;        // when has_opaque_path
    std::vector<std::string> path;  // otherwise
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool is_special() const;
    bool operator==(const Url&) const = default;

    // The URL API's getters, as a browser's `URL` object reports them.
    std::string href() const;
    std::string protocol() const;   // "https:"
    std::string host_port() const;  // `host`: hostname plus ":port" when a port is set
    std::string hostname() const;
    std::string port_text() const;  // "" when no port
    std::string pathname() const;
    std::string search() const;  // "" or "?..."
    std::string hash() const;    // "" or "#..."
    std::string origin() const;  // serialised origin; "null" for an opaque origin
};

// The basic URL parser with no state override. Answers nothing on failure.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

// The special schemes' default ports (http 80, https 443, ws 80, wss 443, ftp 21).
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace vornex::url
