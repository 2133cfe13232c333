// Runs every Windows path rule on arbitrary bytes, and checks that normalising is idempotent.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/winpath/winpath.hpp"

namespace {

namespace wp = vornex::winpath;

// normalize(normalize(x)) == normalize(x) for every x except one shape of output: a drive letter
// and a colon followed by something other than `\`, such as `C:b`. Only a name can put that at
// the start (`a/../C:b`: `..` takes `a` back and `C:b` comes first), and read again it is the
// drive C: with the name b, which normalises to `C:\b`. A real drive prefix never gives it,
// because a name after the prefix is joined with `\`. Everything else reads back the same:
// - prefixes are written in a spelling that parses to the same prefix (`//?/x` as `\\.\x`);
// - a name that is not text is dropped, and U+FFFD only replaces bytes inside a prefix;
// - an empty, `.` or `..` answer normalises to itself, and a trailing `\` is kept by the rule
//   that added it;
// - a simplified verbatim path has only plain names after `C:\`; one that stays verbatim keeps
//   its `\\?\`, so its `.`, `..` and `/` stay literal the second time too.
bool is_name_read_back_as_drive(std::string_view normalised) {
    const auto is_ascii_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return normalised.size() > 2 && is_ascii_letter(normalised[0]) && normalised[1] == ':' && normalised[2] != '\\';
}

// NUL bytes split the input into the several paths that join and resolve take.
std::vector<std::string> split_at_nul(std::string_view input) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = input.find('\0', start);
        pieces.emplace_back(input.substr(start, end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> pieces = split_at_nul(input);
    const std::vector<std::string> rest(pieces.begin() + 1, pieces.end());

    (void)wp::to_path(wp::parse(input).components);
    (void)wp::push(pieces.front(), pieces.back());
    (void)wp::simplify_verbatim(input);
    (void)wp::join(pieces);
    (void)wp::resolve(pieces.front(), rest);
    (void)wp::dirname(input);
    (void)wp::extname(input);
    (void)wp::basename(input);
    (void)wp::basename(pieces.front(), pieces.back());
    (void)wp::is_absolute(input);
    (void)wp::rebuild_resource_path(input);

    const std::string once = wp::normalize(input);
    if (!is_name_read_back_as_drive(once)) {
        const std::string twice = wp::normalize(once);
        if (twice != once) {
            std::fprintf(stderr, "normalize is not idempotent: \"%s\" then \"%s\"\n", once.c_str(), twice.c_str());
            std::abort();
        }
    }
    return 0;
}
