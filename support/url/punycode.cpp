// Punycode (RFC 3492): Bootstring with the parameters of section 5, encoding and decoding one
// label without its "xn--". Integers are 32-bit and every step that could overflow past
// maxint = 2^31 - 1 is checked first (section 6.4), so an overlong label fails instead of wrapping.
//
// The RFC's procedures take time proportional to the label's length times its number of distinct
// code points: the encoder scans the whole label once per distinct code point, the decoder
// inserts into the middle of its output. Labels have no length limit here, and a page can hand
// the shell a URL with a host of many thousands of code points, so both steps count positions in
// a Fenwick tree instead and take time proportional to n log n. They give exactly the RFC's
// output, deltas and failures (a unit test compares them with the RFC's procedures).
#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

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

// Counts over positions 0..size-1, each holding 0 or 1.
class PositionCounts {
public:
    explicit PositionCounts(std::size_t size) : tree_(size + 1, 0) {}

    void add(std::size_t position) {
        for (std::size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) ++tree_[i];
    }

    // How many positions before `end` hold a 1.
    std::uint32_t before(std::size_t end) const {
        std::uint32_t total = 0;
        for (std::size_t i = end; i > 0; i -= i & (~i + 1)) total += tree_[i];
        return total;
    }

    // The position of the (rank + 1)-th 1; there must be more than `rank` of them.
    std::size_t nth(std::uint32_t rank) const {
        std::size_t position = 0;
        for (std::size_t step = std::bit_floor(tree_.size() - 1); step > 0; step /= 2) {
            if (position + step < tree_.size() && tree_[position + step] <= rank) {
                position += step;
                rank -= tree_[position];
            }
        }
        return position;
    }

    void remove(std::size_t position) {
        for (std::size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) --tree_[i];
    }

private:
    std::vector<std::uint32_t> tree_;
};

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

    // The non-basic code points in the order the procedure handles them: by value, equal ones
    // from the left. `handled` marks the positions of the code points below the current n.
    std::vector<std::pair<char32_t, std::uint32_t>> pending;
    PositionCounts handled(length);
    for (std::uint32_t j = 0; j < length; ++j) {
        if (input[j] < initial_n) {
            handled.add(j);
        } else {
            pending.emplace_back(input[j], j);
        }
    }
    std::ranges::sort(pending);

    std::uint32_t n = initial_n;
    std::uint32_t delta = 0;
    std::uint32_t bias = initial_bias;
    // Adds the handled code points in [from, to) to delta, as the RFC's scan counts them one by one.
    const auto count_handled = [&](std::uint32_t from, std::uint32_t to) {
        const std::uint32_t seen = handled.before(to) - handled.before(from);
        if (seen > maxint - delta) return false;
        delta += seen;
        return true;
    };
    for (std::size_t group = 0; group < pending.size();) {
        // The next code point to insert is the smallest one not yet handled.
        const std::uint32_t m = pending[group].first;
        std::size_t group_end = group;
        while (group_end < pending.size() && pending[group_end].first == m) ++group_end;
        if ((m - n) > (maxint - delta) / (h + 1)) return std::nullopt;
        delta += (m - n) * (h + 1);
        n = m;
        std::uint32_t from = 0;
        for (std::size_t g = group; g < group_end; ++g) {
            const std::uint32_t at = pending[g].second;
            if (!count_handled(from, at)) return std::nullopt;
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
            from = at + 1;
        }
        if (!count_handled(from, length)) return std::nullopt;
        for (std::size_t g = group; g < group_end; ++g) handled.add(pending[g].second);
        ++delta;
        ++n;
        group = group_end;
    }
    return output;
}

// Section 6.2: the decoding procedure.
std::optional<std::u32string> punycode_decode(std::string_view input) {
    // The basic code points are those before the last delimiter, if there is one; a delimiter at
    // the very start delimits nothing and is read as a digit (which fails).
    std::u32string basic;
    const std::size_t last_delimiter = input.rfind(delimiter);
    std::size_t in = 0;
    if (last_delimiter != std::string_view::npos && last_delimiter > 0) {
        for (std::size_t j = 0; j < last_delimiter; ++j) {
            const auto c = static_cast<unsigned char>(input[j]);
            if (c >= initial_n) return std::nullopt;
            basic.push_back(c);
        }
        in = last_delimiter + 1;
    }

    // Each inserted code point with the index the procedure inserts it at, in order.
    std::vector<std::pair<char32_t, std::uint32_t>> insertions;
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
        const auto count = static_cast<std::uint32_t>(basic.size() + insertions.size() + 1);
        bias = adapt(i - oldi, count, oldi == 0);
        if (i / count > maxint - n) return std::nullopt;
        n += i / count;
        i %= count;
        // A basic code point may not be encoded, and what is inserted must be a scalar value.
        if (n < initial_n || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
        insertions.emplace_back(static_cast<char32_t>(n), i);
        ++i;
    }

    // The last insertion keeps its index in the finished output; each earlier one takes the slot
    // of that rank among the slots the later ones left free, and the basic code points fill the
    // rest in order.
    std::u32string output(basic.size() + insertions.size(), U'\0');
    PositionCounts free_slots(output.size());
    for (std::size_t slot = 0; slot < output.size(); ++slot) free_slots.add(slot);
    std::vector<bool> taken(output.size(), false);
    for (auto insertion = insertions.rbegin(); insertion != insertions.rend(); ++insertion) {
        const std::size_t slot = free_slots.nth(insertion->second);
        output[slot] = insertion->first;
        taken[slot] = true;
        free_slots.remove(slot);
    }
    std::size_t next_basic = 0;
    for (std::size_t slot = 0; slot < output.size(); ++slot) {
        if (!taken[slot]) output[slot] = basic[next_basic++];
    }
    return output;
}

}  // namespace vornex::url::detail
