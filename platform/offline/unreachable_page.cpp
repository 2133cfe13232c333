#include "platform/offline/unreachable_page.hpp"

#include <map>

#include "support/base64.hpp"
#include "vornex/unreachable_page_sources.hpp"

namespace vornex {
namespace {

struct ReasonText {
    std::string_view css_class;
    std::string_view headline;  // "{}" is the program's name
    std::string_view sentence;
    std::string_view advice;
};

ReasonText reason_text(UnreachableReason reason) {
    switch (reason) {
        case UnreachableReason::NoNetwork:
            return {"no-network", "{} can't reach the internet",
                    "{} could not be reached because this computer is not connected to the internet.",
                    "Check your network connection or Wi-Fi; {} tries again by itself."};
        case UnreachableReason::ServerNotAnswering:
            return {"server-not-answering", "{} is not answering",
                    "{} could not be reached because its server is not answering.",
                    "The service may be busy or down for maintenance. Please try again in a moment."};
        case UnreachableReason::NotSecure:
            return {"not-secure", "The connection to {} is not secure",
                    "{} could not be reached because the connection is not secure: the server's certificate "
                    "was refused, so nothing was sent or shown.",
                    "This can happen on a network that intercepts traffic, such as a hotel or airport login "
                    "page. Try again on another network."};
    }
    return {};
}

// `pattern` with each "{}" replaced by `name`, escaped.
std::string with_name(std::string_view pattern, std::string_view name) {
    std::string out;
    for (std::size_t at = 0;;) {
        std::size_t hole = pattern.find("{}", at);
        out += html_escaped(pattern.substr(at, hole - at));
        if (hole == std::string_view::npos) return out;
        out += html_escaped(name);
        at = hole + 2;
    }
}

// One pass over `page`: each "{{name}}" becomes its value, which is never read again.
std::string filled(std::string_view page, const std::map<std::string_view, std::string>& values) {
    std::string out;
    out.reserve(page.size() + 16 * 1024);
    std::size_t at = 0;
    while (true) {
        std::size_t open = page.find("{{", at);
        std::size_t close = open == std::string_view::npos ? open : page.find("}}", open + 2);
        if (close == std::string_view::npos) break;
        auto value = values.find(page.substr(open + 2, close - open - 2));
        out += page.substr(at, open - at);
        if (value != values.end())
            out += value->second;
        else
            out += page.substr(open, close + 2 - open);
        at = close + 2;
    }
    out += page.substr(at);
    return out;
}

}  // namespace

std::optional<UnreachableReason> unreachable_reason(LoadError error) {
    switch (error) {
        case LoadError::HostNotFound:
        case LoadError::NoNetwork:
            return UnreachableReason::NoNetwork;
        case LoadError::Refused:
        case LoadError::TimedOut:
        case LoadError::ConnectionLost:
        case LoadError::Other:
            return UnreachableReason::ServerNotAnswering;
        case LoadError::InsecureConnection:
            return UnreachableReason::NotSecure;
        case LoadError::Interrupted:
            return std::nullopt;
    }
    return std::nullopt;
}

std::string html_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string render_unreachable_page(const UnreachablePageInputs& inputs) {
    namespace sources = unreachable_page_sources;
    const ReasonText text = reason_text(inputs.reason);
    const std::map<std::string_view, std::string> values{
        {"app_name", html_escaped(inputs.app_name)},
        {"style", std::string(sources::style)},
        {"script", std::string(sources::script)},
        {"reason", std::string(text.css_class)},
        {"start_url", html_escaped(inputs.start_url)},
        {"retry_seconds", std::to_string(inputs.retry_seconds)},
        {"icon", "data:image/png;base64," + base64::encode(sources::icon_png)},
        {"headline", with_name(text.headline, inputs.app_name)},
        {"sentence", with_name(text.sentence, inputs.app_name)},
        {"advice", with_name(text.advice, inputs.app_name)},
        {"url", html_escaped(inputs.url)},
        {"error", html_escaped(inputs.error_text)},
    };
    return filled(sources::html, values);
}

}  // namespace vornex
