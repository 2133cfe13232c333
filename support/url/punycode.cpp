// Punycode (RFC 3492): Bootstring with the parameters of section 5, encoding and decoding one
// label without its "xn--". Integers are 32-bit and every step that could overflow past
// maxint = 2^31 - 1 is checked first (section 6.4), so an overlong label fails instead of wrapping.
#include "support/url/detail.hpp"

namespace vornex::url::detail {
namespace {

// Section 5: the Punycode parameter values.
constexpr std::uint32_t base = 36;
constexpr std::uint32_t tmin = 1;
constexpr std::uint32_t tmax = 26;
constexpr std::uint32_t skew = 38;
constexpr std::uint32_t damp = 700;
constexpr std::uint32_t initial_bias = 72;
constexpr std::uint32_t initial_n = 0x80;
constexpr std::uint32_t maxint = 0x7FFFFFFF;
constexpr char delimiter = '-';

// Section 6.1: bias adaptation.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t numpoints, bool firsttime) {
    delta = firsttime ? delta / damp : delta / 2;
    delta += delta / numpoints;
    std::uint32_t k = 0;
    while (delta > ((base - tmin) * tmax) / 2) {
        delta /= base - tmin;
        k += base;
    }
    return k + (((base - tmin + 1) * delta) / (delta + skew));
}

// The threshold t of each digit position k (section 6.2 and 6.3: "clamped to the range tmin
// through tmax").
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    if (k <= bias) return tmin;
    if (k >= bias + tmax) return tmax;
    return k - bias;
}

// Section 5: digit values 0-25 are a-z, 26-35 are 0-9; decoding takes either case.
char encode_digit(std::uint32_t d) {
    return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

std::optional<std::uint32_t> decode_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0') + 26;
    if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
    return std::nullopt;
}

}  // namespace

// Section 6.3: the encoding procedure.
std::optional<std::string> punycode_encode(std::u32string_view input) {
    // Copy the basic code points in order, then the delimiter if there were any.
    std::string output;
    for (char32_t c : input) {
        if (c < initial_n) output.push_back(static_cast<char>(c));
    }
    const auto b = static_cast<std::uint32_t>(output.size());
    if (input.size() > maxint) return std::nullopt;
    const auto length = static_cast<std::uint32_t>(input.size());
    std::uint32_t h = b;
    if (b > 0) output.push_back(delimiter);

    std::uint32_t n = initial_n;
    std::uint32_t delta = 0;
    std::uint32_t bias = initial_bias;
    while (h < length) {
        // The next code point to insert is the smallest one not yet handled.
        std::uint32_t m = maxint;
        for (char32_t c : input) {
            if (c >= n && c < m) m = c;
        }
        if ((m - n) > (maxint - delta) / (h + 1)) return std::nullopt;
        delta += (m - n) * (h + 1);
        n = m;
        for (char32_t c : input) {
            if (c < n && ++delta > maxint) return std::nullopt;
            if (c != n) continue;
            // Write delta as a generalized variable-length integer.
            std::uint32_t q = delta;
            for (std::uint32_t k = base;; k += base) {
                const std::uint32_t t = threshold(k, bias);
                if (q < t) break;
                output.push_back(encode_digit(t + (q - t) % (base - t)));
                q = (q - t) / (base - t);
            }
            output.push_back(encode_digit(q));
            bias = adapt(delta, h + 1, h == b);
            delta = 0;
            ++h;
        }
        ++delta;
        ++n;
    }
    return output;
}

// Section 6.2: the decoding procedure.
std::optional<std::u32string> punycode_decode(std::string_view input) {
    // The basic code points are those before the last delimiter, if there is one; a delimiter at
    // the very start delimits nothing and is read as a digit (which fails).
    std::u32string output;
    const std::size_t last_delimiter = input.rfind(delimiter);
    std::size_t in = 0;
    if (last_delimiter != std::string_view::npos && last_delimiter > 0) {
        for (std::size_t j = 0; j < last_delimiter; ++j) {
            const auto c = static_cast<unsigned char>(input[j]);
            if (c >= initial_n) return std::nullopt;
            output.push_back(c);
        }
        in = last_delimiter + 1;
    }

    std::uint32_t n = initial_n;
    std::uint32_t i = 0;
    std::uint32_t bias = initial_bias;
    while (in < input.size()) {
        // Read a generalized variable-length integer into i, its increment.
        const std::uint32_t oldi = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = base;; k += base) {
            if (in >= input.size()) return std::nullopt;
            const auto digit = decode_digit(input[in++]);
            if (!digit) return std::nullopt;
            if (*digit > (maxint - i) / w) return std::nullopt;
            i += *digit * w;
            const std::uint32_t t = threshold(k, bias);
            if (*digit < t) break;
            if (w > maxint / (base - t)) return std::nullopt;
            w *= base - t;
        }
        const auto count = static_cast<std::uint32_t>(output.size() + 1);
        bias = adapt(i - oldi, count, oldi == 0);
        if (i / count > maxint - n) return std::nullopt;
        n += i / count;
        i %= count;
        // A basic code point may not be encoded, and what is inserted must be a scalar value.
        if (n < initial_n || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
        output.insert(output.begin() + i, static_cast<char32_t>(n));
        ++i;
    }
    return output;
}

}  // namespace vornex::url::detail
