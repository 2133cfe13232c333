#include "bridge/wire.hpp"

#include <algorithm>

#include "support/url/url.hpp"

namespace vornex::wire {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the well-formed UTF-8 sequence at `i`, or of its maximal ill-formed subpart as a
// negative number (at least one byte).
int sequence_length(const std::string& s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    int need = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return -1;
    }
    for (int k = 1; k <= need; ++k) {
        if (i + k >= s.size()) return -k;
        unsigned char c = byte(i + k);
        bool ok = k == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
        if (!ok) return -k;
    }
    return need + 1;
}

// What encodeURIComponent leaves as it is, and '%': the URL parser keeps all of these in a path.
bool is_plain_path_char(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return std::string_view("-_.!~*'()%").find(c) != std::string_view::npos;
}

// "." and ".." in any spelling ("%2e", ".%2E", ...): the URL parser resolves those away.
bool is_dot_segment(std::string_view segment) {
    int dots = 0;
    while (!segment.empty()) {
        if (segment.front() == '.') {
            segment.remove_prefix(1);
        } else if (segment.size() >= 3 && segment[0] == '%' && segment[1] == '2' &&
                   (segment[2] == 'e' || segment[2] == 'E')) {
            segment.remove_prefix(3);
        } else {
            return false;
        }
        ++dots;
    }
    return dots == 1 || dots == 2;
}

bool is_well_formed_utf8(const std::string& s) {
    if (std::ranges::all_of(s, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return true;
    for (std::size_t i = 0; i < s.size();) {
        int length = sequence_length(s, i);
        if (length < 0) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

}  // namespace

std::optional<std::string_view> plain_request_path(std::string_view url) {
    constexpr std::string_view origins[] = {"http://ipc.localhost/", "https://ipc.localhost/", "ipc://localhost/"};
    for (auto origin : origins) {
        if (!url.starts_with(origin)) continue;
        auto path = url.substr(origin.size());
        if (!std::ranges::all_of(path, is_plain_path_char) || is_dot_segment(path)) return std::nullopt;
        return path;
    }
    return std::nullopt;
}

std::optional<std::string> command_of_request_url(std::string_view url) {
    if (auto path = plain_request_path(url)) return percent_decode_lossy(*path);
    auto parsed = url::parse(url);
    if (!parsed) return std::nullopt;
    auto path = parsed->pathname();
    return percent_decode_lossy(std::string_view(path).substr(path.empty() ? 0 : 1));
}

bool is_visible_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::string percent_decode_lossy(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    if (is_well_formed_utf8(bytes)) return bytes;
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t i = 0; i < bytes.size();) {
        int length = sequence_length(bytes, i);
        if (length > 0) {
            out.append(bytes, i, static_cast<std::size_t>(length));
            i += static_cast<std::size_t>(length);
        } else {
            out += replacement_character;
            i += static_cast<std::size_t>(-length);
        }
    }
    return out;
}

}  // namespace vornex::wire
