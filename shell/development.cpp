#include "shell/development.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "support/format.hpp"
#include "support/json.hpp"
#include "vornex/names.hpp"

namespace vornex {
namespace {

// A page's report past this is cut; the inspector still has all of it. A report far larger than
// any cut text is not even read.
constexpr std::size_t console_text_limit = 8 * 1024;
constexpr std::size_t console_report_limit = 256 * 1024;

// The page's origin when its URL has one, else the URL as reported.
std::string origin_of(std::string_view page_url) {
    auto parsed = url::parse(page_url);
    if (!parsed) return std::string(page_url);
    auto origin = parsed->origin();
    return origin == "null" ? parsed->href() : origin;
}

std::string why(const RefusedCall& call, std::string_view app_origin) {
    switch (call.reason) {
        case RefusalReason::OriginNotLocal:
            return fmt::format("the allow-list holds only for pages of {}", app_origin);
        case RefusalReason::KeyNotGranted:
            return "the allow-list does not hold this key";
        case RefusalReason::WindowNotGranted:
            return fmt::format("no grant of this key covers window '{}' (web view '{}')", call.window, call.webview);
        case RefusalReason::Denied:
            return "the deny list holds this key";
    }
    return {};
}

// Keeps line breaks and tabs; drops the other C0 controls and DEL, escapes included.
std::string printable(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7f) continue;
        kept.push_back(c);
    }
    return kept;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> console_levels{{
    {"log", "console.log"},
    {"info", "console.info"},
    {"warn", "console.warn"},
    {"error", "console.error"},
    {"debug", "console.debug"},
    {"uncaught", "uncaught error"},
    {"unhandledrejection", "unhandled rejection"},
}};

}  // namespace

std::string refusal_line(const RefusedCall& call, std::string_view app_origin) {
    const std::string place =
        call.window.empty() ? fmt::format("web view '{}'", call.webview) : fmt::format("window '{}'", call.window);
    return fmt::format("{} dev: refused {} from {} ({}): {}; {}", names::shell_word, printable(call.command),
                       origin_of(call.page_url), place, describe(call.reason), why(call, app_origin));
}

std::optional<std::string> console_line(std::string_view document_url, std::string_view report) {
    if (report.size() > console_report_limit) return std::nullopt;
    auto parsed = Json::parse(report, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    auto level = parsed.find("level");
    auto text = parsed.find("text");
    if (level == parsed.end() || !level->is_string() || text == parsed.end() || !text->is_string()) return std::nullopt;
    const auto& name = level->get_ref<const std::string&>();
    const auto* known = std::ranges::find(console_levels, name, &std::pair<std::string_view, std::string_view>::first);
    if (known == console_levels.end()) return std::nullopt;
    std::string body = printable(text->get_ref<const std::string&>());
    if (body.size() > console_text_limit) {
        body.resize(console_text_limit);
        // Not in the middle of a character: drop a cut sequence's continuation bytes and lead.
        while (!body.empty() && (static_cast<unsigned char>(body.back()) & 0xc0) == 0x80) body.pop_back();
        if (!body.empty() && static_cast<unsigned char>(body.back()) >= 0xc0) body.pop_back();
        body += " [cut]";
    }
    return fmt::format("{} dev: {} {}: {}", names::shell_word, known->second, origin_of(document_url), body);
}

}  // namespace vornex
