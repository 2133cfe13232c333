// Serialisation: href, the URL API's getters and origins.
#include "support/url/detail.hpp"

namespace vornex::url {

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

bool Url::is_special() const {
    return default_port(scheme).has_value() || scheme == "file";
}

namespace detail {

std::string serialize_path(const Url& url) {
    if (url.has_opaque_path) return url.opaque_path;
    std::string output;
    for (const auto& segment : url.path) {
        output.push_back('/');
        output += segment;
    }
    return output;
}

}  // namespace detail

std::string Url::href() const {
    std::string output = scheme + ":";
    if (host) {
        output += "//";
        if (!username.empty() || !password.empty()) {
            output += username;
            if (!password.empty()) output += ":" + password;
            output.push_back('@');
        }
        output += host_port();
    } else if (!has_opaque_path && path.size() > 1 && path.front().empty()) {
        // Without it "web+demo:/.//x" would serialise as "web+demo://x", whose "x" reads back as
        // a host.
        output += "/.";
    }
    output += detail::serialize_path(*this);
    if (query) output += "?" + *query;
    if (fragment) output += "#" + *fragment;
    return output;
}

std::string Url::protocol() const {
    return scheme + ":";
}

std::string Url::host_port() const {
    if (!host) return "";
    if (!port) return host->serialized;
    return host->serialized + ":" + std::to_string(*port);
}

std::string Url::hostname() const {
    return host ? host->serialized : "";
}

std::string Url::port_text() const {
    return port ? std::to_string(*port) : "";
}

std::string Url::pathname() const {
    return detail::serialize_path(*this);
}

std::string Url::search() const {
    return query && !query->empty() ? "?" + *query : "";
}

std::string Url::hash() const {
    return fragment && !fragment->empty() ? "#" + *fragment : "";
}

std::string Url::origin() const {
    if (scheme == "blob") {
        // A blob URL created by a page carries that page's origin in its path; only an http(s)
        // inner URL is trusted to say so.
        const auto inner = parse(pathname());
        if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
        return "null";
    }
    if (!default_port(scheme)) return "null";  // file: and non-special schemes are opaque
    return scheme + "://" + host_port();
}

}  // namespace vornex::url
