// The basic URL parser: one pass over the input's code points through the URL Standard's state
// machine. The public API has no setters, so the parser never runs with a state override and the
// steps that only apply to one are left out.
#include "support/url/detail.hpp"

namespace vornex::url {
namespace {

using detail::append_utf8;
using detail::ascii_lower;
using detail::EncodeSet;
using detail::is_ascii_alpha;
using detail::is_ascii_alphanumeric;
using detail::is_ascii_digit;
using detail::percent_encode;

// Splits a URL string into the fields of a Url, filling gaps from an optional base, and gives
// nullopt when the text cannot be read as a URL. After preprocess has cleaned the input, parse
// hands one code point per turn to the current state, and a last turn gets eof. States share the
// pointer, a UTF-8 buffer for the component being read and a few flags for the authority. A state
// that wants its successor to see the same code point steps the pointer back, because the loop
// advances it after every turn. Host text is collected here but judged by detail::parse_host.
enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// Lies above the last Unicode code point, 0x10FFFF, so it cannot be mistaken for a character of
// the input.
constexpr char32_t eof = 0xFFFFFFFF;

std::u32string preprocess(std::string_view raw) {
    const std::u32string decoded = detail::decode_utf8(raw);
    std::size_t begin = 0;
    std::size_t end = decoded.size();
    while (begin < end && decoded[begin] <= 0x20) ++begin;  // C0 control or space
    while (end > begin && decoded[end - 1] <= 0x20) --end;
    std::u32string input;
    input.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        const char32_t c = decoded[i];
        if (c != U'\t' && c != U'\n' && c != U'\r') input.push_back(c);
    }
    return input;
}

bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

// The letter pair must end the text or be followed by a delimiter: "C:/x" and "C|" qualify, "C:x"
// does not and is an ordinary relative segment.
bool starts_with_windows_drive_letter(std::u32string_view s) {
    return s.size() >= 2 && is_ascii_alpha(s[0]) && (s[1] == U':' || s[1] == U'|') &&
           (s.size() == 2 || s[2] == U'/' || s[2] == U'\\' || s[2] == U'?' || s[2] == U'#');
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(static_cast<unsigned char>(a[i])) != ascii_lower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// A percent-encoded dot counts as a dot in either case, so "%2E" cannot be used to keep a dot
// segment in the path.
bool is_single_dot_segment(std::string_view s) {
    return s == "." || equals_ignoring_ascii_case(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) {
    return s == ".." || equals_ignoring_ascii_case(s, ".%2e") || equals_ignoring_ascii_case(s, "%2e.") ||
           equals_ignoring_ascii_case(s, "%2e%2e");
}

// An empty path stays empty, so surplus ".." segments stop at the root instead of failing.
void shorten_path(Url& url) {
    // "file:///C:/.." stays on the drive: a drive letter is a root, not a directory.
    if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path[0])) return;
    if (!url.path.empty()) url.path.pop_back();
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts
// once. The parser needs this because its buffer holds bytes while its pointer counts code points.
std::ptrdiff_t code_point_count(std::string_view utf8) {
    std::ptrdiff_t count = 0;
    for (char ch : utf8) {
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace

std::optional<Url> parse(std::string_view raw_input, const Url* base) {
    const std::u32string input = preprocess(raw_input);
    const auto size = static_cast<std::ptrdiff_t>(input.size());
    Url url;
    State state = State::SchemeStart;
    std::string buffer;  // UTF-8
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;
    std::ptrdiff_t pointer = 0;

    const auto remaining_starts_with = [&](char32_t next) { return pointer + 1 < size && input[pointer + 1] == next; };
    const auto remaining_from = [&](std::ptrdiff_t at) {
        return std::u32string_view(input).substr(static_cast<std::size_t>(std::min(at, size)));
    };

    for (;;) {
        const char32_t c = pointer < size ? input[pointer] : eof;
        const bool special = url.is_special();
        switch (state) {
            case State::SchemeStart:
                if (is_ascii_alpha(c)) {
                    buffer.push_back(static_cast<char>(ascii_lower(c)));
                    state = State::Scheme;
                } else {
                    state = State::NoScheme;
                    --pointer;
                }
                break;

            case State::Scheme:
                if (is_ascii_alphanumeric(c) || c == U'+' || c == U'-' || c == U'.') {
                    buffer.push_back(static_cast<char>(ascii_lower(c)));
                } else if (c == U':') {
                    url.scheme = std::move(buffer);
                    buffer.clear();
                    if (url.scheme == "file") {
                        state = State::File;
                    } else if (url.is_special() && base && base->scheme == url.scheme) {
                        // "http:foo" against an http base is relative to it.
                        state = State::SpecialRelativeOrAuthority;
                    } else if (url.is_special()) {
                        state = State::SpecialAuthoritySlashes;
                    } else if (remaining_starts_with(U'/')) {
                        state = State::PathOrAuthority;
                        ++pointer;
                    } else {
                        url.has_opaque_path = true;
                        state = State::OpaquePath;
                    }
                } else {
                    // Not a scheme after all ("/x", "a b:"): read the whole input again as relative.
                    buffer.clear();
                    state = State::NoScheme;
                    pointer = -1;
                }
                break;

            case State::NoScheme:
                if (!base || (base->has_opaque_path && c != U'#')) return std::nullopt;
                if (base->has_opaque_path && c == U'#') {
                    url.scheme = base->scheme;
                    url.has_opaque_path = true;
                    url.opaque_path = base->opaque_path;
                    url.query = base->query;
                    url.fragment = "";
                    state = State::Fragment;
                } else if (base->scheme != "file") {
                    state = State::Relative;
                    --pointer;
                } else {
                    state = State::File;
                    --pointer;
                }
                break;

            case State::SpecialRelativeOrAuthority:
                if (c == U'/' && remaining_starts_with(U'/')) {
                    state = State::SpecialAuthorityIgnoreSlashes;
                    ++pointer;
                } else {
                    state = State::Relative;
                    --pointer;
                }
                break;

            case State::PathOrAuthority:
                if (c == U'/') {
                    state = State::Authority;
                } else {
                    state = State::Path;
                    --pointer;
                }
                break;

            case State::Relative:
                url.scheme = base->scheme;
                if (c == U'/' || (url.is_special() && c == U'\\')) {
                    state = State::RelativeSlash;
                } else {
                    url.username = base->username;
                    url.password = base->password;
                    url.host = base->host;
                    url.port = base->port;
                    url.path = base->path;
                    url.query = base->query;
                    if (c == U'?') {
                        url.query = "";
                        state = State::Query;
                    } else if (c == U'#') {
                        url.fragment = "";
                        state = State::Fragment;
                    } else if (c != eof) {
                        url.query.reset();
                        shorten_path(url);
                        state = State::Path;
                        --pointer;
                    }
                }
                break;

            case State::RelativeSlash:
                if (special && (c == U'/' || c == U'\\')) {
                    state = State::SpecialAuthorityIgnoreSlashes;
                } else if (c == U'/') {
                    state = State::Authority;
                } else {
                    url.username = base->username;
                    url.password = base->password;
                    url.host = base->host;
                    url.port = base->port;
                    state = State::Path;
                    --pointer;
                }
                break;

            case State::SpecialAuthoritySlashes:
                state = State::SpecialAuthorityIgnoreSlashes;
                if (c == U'/' && remaining_starts_with(U'/')) {
                    ++pointer;
                } else {
                    --pointer;
                }
                break;

            case State::SpecialAuthorityIgnoreSlashes:
                // Any run of slashes and backslashes leads up to the authority: "http:\\\\x" is x.
                if (c != U'/' && c != U'\\') {
                    state = State::Authority;
                    --pointer;
                }
                break;

            case State::Authority:
                if (c == U'@') {
                    // Only the last "@" ends the userinfo; earlier ones belong to it, encoded.
                    if (at_sign_seen) buffer.insert(0, "%40");
                    at_sign_seen = true;
                    for (char32_t code_point : detail::decode_utf8(buffer)) {
                        if (code_point == U':' && !password_token_seen) {
                            password_token_seen = true;
                            continue;
                        }
                        percent_encode(password_token_seen ? url.password : url.username, code_point,
                                       EncodeSet::Userinfo);
                    }
                    buffer.clear();
                } else if (c == eof || c == U'/' || c == U'?' || c == U'#' || (special && c == U'\\')) {
                    if (at_sign_seen && buffer.empty()) return std::nullopt;
                    // Go back and read what followed the last "@" as the host.
                    pointer -= code_point_count(buffer) + 1;
                    buffer.clear();
                    state = State::Host;
                } else {
                    append_utf8(buffer, c);
                }
                break;

            case State::Host:
                if (c == U':' && !inside_brackets) {
                    if (buffer.empty()) return std::nullopt;
                    auto host = detail::parse_host(detail::decode_utf8(buffer), !special);
                    if (!host) return std::nullopt;
                    url.host = std::move(*host);
                    buffer.clear();
                    state = State::Port;
                } else if (c == eof || c == U'/' || c == U'?' || c == U'#' || (special && c == U'\\')) {
                    --pointer;
                    if (special && buffer.empty()) return std::nullopt;
                    auto host = detail::parse_host(detail::decode_utf8(buffer), !special);
                    if (!host) return std::nullopt;
                    url.host = std::move(*host);
                    buffer.clear();
                    state = State::PathStart;
                } else {
                    // A colon inside "[...]" belongs to an IPv6 address, not before a port.
                    if (c == U'[') inside_brackets = true;
                    if (c == U']') inside_brackets = false;
                    append_utf8(buffer, c);
                }
                break;

            case State::Port:
                if (is_ascii_digit(c)) {
                    buffer.push_back(static_cast<char>(c));
                } else if (c == eof || c == U'/' || c == U'?' || c == U'#' || (special && c == U'\\')) {
                    if (!buffer.empty()) {
                        std::uint32_t port = 0;
                        for (char digit : buffer) {
                            port = port * 10 + static_cast<std::uint32_t>(digit - '0');
                            if (port > 65535) return std::nullopt;
                        }
                        const auto value = static_cast<std::uint16_t>(port);
                        if (default_port(url.scheme) == value) {
                            url.port.reset();
                        } else {
                            url.port = value;
                        }
                        buffer.clear();
                    }
                    state = State::PathStart;
                    --pointer;
                } else {
                    return std::nullopt;
                }
                break;

            case State::File:
                url.scheme = "file";
                url.host = Host{};
                if (c == U'/' || c == U'\\') {
                    state = State::FileSlash;
                } else if (base && base->scheme == "file") {
                    url.host = base->host;
                    url.path = base->path;
                    url.query = base->query;
                    if (c == U'?') {
                        url.query = "";
                        state = State::Query;
                    } else if (c == U'#') {
                        url.fragment = "";
                        state = State::Fragment;
                    } else if (c != eof) {
                        url.query.reset();
                        // "C:/x" against a file base names another drive, not a relative path.
                        if (!starts_with_windows_drive_letter(remaining_from(pointer))) {
                            shorten_path(url);
                        } else {
                            url.path.clear();
                        }
                        state = State::Path;
                        --pointer;
                    }
                } else {
                    state = State::Path;
                    --pointer;
                }
                break;

            case State::FileSlash:
                if (c == U'/' || c == U'\\') {
                    state = State::FileHost;
                } else {
                    if (base && base->scheme == "file") {
                        url.host = base->host;
                        // "/x" against "file:///C:/y" stays on drive C.
                        if (!starts_with_windows_drive_letter(remaining_from(pointer)) && !base->path.empty() &&
                            is_normalized_windows_drive_letter(base->path[0])) {
                            url.path.push_back(base->path[0]);
                        }
                    }
                    state = State::Path;
                    --pointer;
                }
                break;

            case State::FileHost:
                if (c == eof || c == U'/' || c == U'\\' || c == U'?' || c == U'#') {
                    --pointer;
                    if (is_windows_drive_letter(buffer)) {
                        // "file://C:/x": the drive letter is the first path segment, not a host.
                        state = State::Path;
                    } else if (buffer.empty()) {
                        url.host = Host{};
                        state = State::PathStart;
                    } else {
                        auto host = detail::parse_host(detail::decode_utf8(buffer), false);
                        if (!host) return std::nullopt;
                        if (host->serialized == "localhost") host = Host{};
                        url.host = std::move(*host);
                        buffer.clear();
                        state = State::PathStart;
                    }
                } else {
                    append_utf8(buffer, c);
                }
                break;

            case State::PathStart:
                if (special) {
                    state = State::Path;
                    if (c != U'/' && c != U'\\') --pointer;
                } else if (c == U'?') {
                    url.query = "";
                    state = State::Query;
                } else if (c == U'#') {
                    url.fragment = "";
                    state = State::Fragment;
                } else if (c != eof) {
                    state = State::Path;
                    if (c != U'/') --pointer;
                }
                break;

            case State::Path:
                if (c == eof || c == U'/' || (special && c == U'\\') || c == U'?' || c == U'#') {
                    const bool slash = c == U'/' || (special && c == U'\\');
                    if (is_double_dot_segment(buffer)) {
                        shorten_path(url);
                        if (!slash) url.path.emplace_back();  // "/a/.." is "/", not ""
                    } else if (is_single_dot_segment(buffer) && !slash) {
                        url.path.emplace_back();
                    } else if (!is_single_dot_segment(buffer)) {
                        if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer)) {
                            buffer[1] = ':';  // "C|" is the old spelling of "C:"
                        }
                        url.path.push_back(buffer);
                    }
                    buffer.clear();
                    if (c == U'?') {
                        url.query = "";
                        state = State::Query;
                    }
                    if (c == U'#') {
                        url.fragment = "";
                        state = State::Fragment;
                    }
                } else {
                    percent_encode(buffer, c, EncodeSet::Path);
                }
                break;

            case State::OpaquePath:
                if (c == U'?') {
                    url.query = "";
                    state = State::Query;
                } else if (c == U'#') {
                    url.fragment = "";
                    state = State::Fragment;
                } else if (c == U' ') {
                    // A space just before the query or fragment is encoded, so that the path
                    // still ends in it once they are removed.
                    url.opaque_path += remaining_starts_with(U'?') || remaining_starts_with(U'#') ? "%20" : " ";
                } else if (c != eof) {
                    percent_encode(url.opaque_path, c, EncodeSet::C0Control);
                }
                break;

            case State::Query:
                // The buffer the standard keeps here exists for legacy encodings; in UTF-8 every
                // code point encodes on its own.
                if (c == U'#') {
                    url.fragment = "";
                    state = State::Fragment;
                } else if (c != eof) {
                    percent_encode(*url.query, c, special ? EncodeSet::SpecialQuery : EncodeSet::Query);
                }
                break;

            case State::Fragment:
                if (c != eof) percent_encode(*url.fragment, c, EncodeSet::Fragment);
                break;
        }
        if (pointer >= size) break;
        ++pointer;
    }
    return url;
}

}  // namespace vornex::url
