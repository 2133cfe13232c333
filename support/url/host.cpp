// The host parser and serialiser: domains, IPv4 in every number form, IPv6 and opaque hosts.
#include "support/url/detail.hpp"

#include <array>
#include <vector>

namespace vornex::url::detail {
namespace {

using Ipv6Address = std::array<std::uint16_t, 8>;

// Turns the text of a host into a Host carrying its kind and serialised form, or into nullopt when
// it is refused. parse_host picks the route: bracketed text goes through parse_ipv6 and back out
// through serialize_ipv6, opaque hosts are checked and percent-encoded, and the rest is decoded
// and mapped to an ASCII domain. ends_in_a_number then decides whether that domain must pass
// parse_ipv4, so a malformed address fails instead of becoming a domain.
bool is_forbidden_host_code_point(char32_t c) {
    switch (c) {
        case 0x00:
        case 0x09:
        case 0x0A:
        case 0x0D:
        case U' ':
        case U'#':
        case U'/':
        case U':':
        case U'<':
        case U'>':
        case U'?':
        case U'@':
        case U'[':
        case U'\\':
        case U']':
        case U'^':
        case U'|':
            return true;
        default:
            return false;
    }
}

// The result holds at least one part, so callers may use back() unchecked: "" gives one empty part
// and "1.2." gives "1", "2" and "". The parts are views that last only as long as text does.
std::vector<std::string_view> split_on_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

// Values past 2^32 only ever fail, so they saturate here instead of overflowing.
constexpr std::uint64_t too_big = std::uint64_t{1} << 40;

// An empty part has no value, which is how "1..2" gets refused. The prefix sets the radix: "0x1F"
// is 31, "010" is 8, and "08" fails because 8 is not an octal digit.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    if (input.empty()) return std::nullopt;
    unsigned radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    if (input.empty()) return 0;  // "0x" alone is zero
    std::uint64_t value = 0;
    for (char ch : input) {
        const auto c = static_cast<unsigned char>(ch);
        unsigned digit = 0;
        if (radix == 16 && is_ascii_hex_digit(c)) {
            digit = hex_value(c);
        } else if (is_ascii_digit(c) && static_cast<unsigned>(c - '0') < radix) {
            digit = static_cast<unsigned>(c - '0');
        } else {
            return std::nullopt;
        }
        value = value * radix + digit;
        // Clamping on every turn keeps value at 2^40 or less, so the next value * 16 + 15 fits in
        // 64 bits however long the input is.
        if (value > too_big) value = too_big;
    }
    return value;
}

bool ends_in_a_number(std::string_view input) {
    auto parts = split_on_dots(input);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    // Digits count even where parse_ipv4_number would fail: "09" is bad octal, yet the answer is
    // true so that parse_ipv4 refuses the host.
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
    // A hexadecimal last label makes the host an IPv4 address too, even an invalid one.
    return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
    auto parts = split_on_dots(input);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return std::nullopt;
    }
    // The last number fills every byte the earlier ones left: "1.65536" is 1.1.0.0.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    // With four numbers the limit is 2^8 and with one it is 2^32, so the sum below fits the 32-bit
    // cast.
    if (numbers.back() >= limit) return std::nullopt;
    std::uint64_t ipv4 = numbers.back();
    // Earlier numbers fill the bytes from the top, at shifts 24, 16 and 8: "1.2.3" becomes 3 + (1
    // << 24) + (2 << 16), which is 1.2.0.3.
    for (std::size_t counter = 0; counter + 1 < numbers.size(); ++counter) {
        ipv4 += numbers[counter] << (8 * (3 - counter));
    }
    return static_cast<std::uint32_t>(ipv4);
}

std::string serialize_ipv4(std::uint32_t address) {
    std::string output;
    for (int shift = 24; shift >= 0; shift -= 8) {
        output += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) output.push_back('.');
    }
    return output;
}

// Takes the text between the brackets. Pieces are stored from the left as they are read, and those
// after "::" move to the right end once their number is known.
std::optional<Ipv6Address> parse_ipv6(std::u32string_view input) {
    Ipv6Address address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    const auto at = [&](std::size_t i) -> char32_t { return i < input.size() ? input[i] : 0xFFFFFFFF; };
    constexpr char32_t eof = 0xFFFFFFFF;

    if (at(pointer) == U':') {
        if (at(pointer + 1) != U':') return std::nullopt;
        pointer += 2;
        // The "::" stands for at least one zero piece, so the index moves past it before being
        // recorded: in "::1" compress is 1 and piece 0 stays zero.
        compress = ++piece_index;
    }
    while (at(pointer) != eof) {
        // Checked before a piece is written, so a ninth one cannot land past the end of address.
        if (piece_index == 8) return std::nullopt;
        if (at(pointer) == U':') {
            // A colon here follows one already consumed, which makes a "::"; a second one would
            // leave the length of both runs unknown.
            if (compress) return std::nullopt;
            ++pointer;
            compress = ++piece_index;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && is_ascii_hex_digit(at(pointer))) {
            value = value * 0x10 + hex_value(at(pointer));
            ++pointer;
            ++length;
        }
        if (at(pointer) == U'.') {
            // An IPv4 address in the last 32 bits: re-read the digits just taken as hex.
            if (length == 0) return std::nullopt;
            pointer -= length;
            // The dotted address fills two pieces, so it may start at index 6 at the latest.
            if (piece_index > 6) return std::nullopt;
            int numbers_seen = 0;
            while (at(pointer) != eof) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(pointer) == U'.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return std::nullopt;
                    }
                }
                if (!is_ascii_digit(at(pointer))) return std::nullopt;
                while (is_ascii_digit(at(pointer))) {
                    const auto number = static_cast<unsigned>(at(pointer) - U'0');
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return std::nullopt;  // no leading zeros here, unlike the IPv4 parser
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) return std::nullopt;
                    ++pointer;
                }
                // Two decimal numbers share a piece: 1 then 2 gives 0x0102, and the index moves on
                // after the second and the fourth.
                address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        if (at(pointer) == U':') {
            ++pointer;
            if (at(pointer) == eof) return std::nullopt;
        } else if (at(pointer) != eof) {
            return std::nullopt;
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    if (compress) {
        // For "1::2" compress is 2 and piece_index is 3, so one piece moves, from index 2 to index
        // 7, and a zero takes its place. Working from the right end keeps overlapping ranges
        // intact.
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return std::nullopt;
    }
    return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
    // The first longest run of two or more zero pieces becomes "::".
    std::optional<std::size_t> compress;
    // Starting at 1 keeps a single zero piece from being compressed, and the strict comparison
    // below lets the first of two equal runs win.
    std::size_t best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < 8 && address[end] == 0) ++end;
        if (end - i > best_length) {
            best_length = end - i;
            compress = i;
        }
        i = end;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string output;
    bool ignore0 = false;
    for (std::size_t piece_index = 0; piece_index < 8; ++piece_index) {
        if (ignore0 && address[piece_index] == 0) continue;
        ignore0 = false;
        if (compress == piece_index) {
            // Past index 0 the previous piece has already written one colon, so a single one
            // completes the "::".
            output += piece_index == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        std::string hex;
        // Digits come out lowest first and go in at the front; the hex.empty() test makes a zero
        // piece print "0".
        for (unsigned value = address[piece_index]; hex.empty() || value != 0; value >>= 4) {
            hex.insert(hex.begin(), digits[value & 0xF]);
        }
        output += hex;
        if (piece_index != 7) output.push_back(':');
    }
    return output;
}

std::optional<Host> parse_opaque_host(std::u32string_view input) {
    for (char32_t c : input) {
        if (is_forbidden_host_code_point(c)) return std::nullopt;
    }
    std::string output;
    percent_encode(output, input, EncodeSet::C0Control);
    // Items in braces are evaluated left to right, so the kind is settled before output is moved
    // from.
    return Host{output.empty() ? HostKind::Empty : HostKind::Opaque, std::move(output)};
}

}  // namespace

// Brackets are looked at before is_opaque, so IPv6 works for both kinds of host. An opaque host
// skips decoding, domain mapping and the IPv4 test.
std::optional<Host> parse_host(std::u32string_view input, bool is_opaque) {
    if (!input.empty() && input.front() == U'[') {
        if (input.back() != U']' || input.size() < 2) return std::nullopt;
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return std::nullopt;
        // Appended piecewise: GCC 12 at -O3 reports a false -Wrestrict on `"[" + text + "]"`.
        std::string bracketed = "[";
        bracketed += serialize_ipv6(*address);
        bracketed += ']';
        return Host{HostKind::IPv6, std::move(bracketed)};
    }
    if (is_opaque) return parse_opaque_host(input);

    // Percent-decoding first means "%41" and "a" name the same host, and "%2F" cannot smuggle a
    // slash past the forbidden-code-point check, which runs on the decoded text.
    const std::u32string domain = decode_utf8(percent_decode(encode_utf8(input)));
    auto ascii_domain = domain_to_ascii(domain);
    if (!ascii_domain) return std::nullopt;
    if (ends_in_a_number(*ascii_domain)) {
        const auto ipv4 = parse_ipv4(*ascii_domain);
        if (!ipv4) return std::nullopt;
        return Host{HostKind::IPv4, serialize_ipv4(*ipv4)};
    }
    return Host{HostKind::Domain, std::move(*ascii_domain)};
}

}  // namespace vornex::url::detail
