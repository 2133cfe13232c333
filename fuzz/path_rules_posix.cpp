// Runs every POSIX path rule on arbitrary bytes, and checks what the page relies on: normalising
// is idempotent, join and resolve answer normalised paths, resolving from a rooted folder stays
// rooted, and an extension is the end of the base name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "commands/path_rules_posix.hpp"

namespace {

void require(bool condition, const char* what, std::string_view input) {
    if (condition) return;
    std::fprintf(stderr, "%s for \"%.*s\"\n", what, static_cast<int>(input.size()), input.data());
    std::abort();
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
    const auto& rules = vornex::posix_path_rules();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> pieces = split_at_nul(input);
    const std::vector<std::string> rest(pieces.begin() + 1, pieces.end());

    (void)rules.push(pieces.front(), pieces.back());
    (void)rules.rebuild_resource_path(input);
    (void)rules.simplify(input);
    (void)rules.dirname(input);
    (void)rules.is_absolute(input);

    const std::string once = rules.normalize(input);
    require(rules.normalize(once) == once, "normalize is not idempotent", input);

    const std::string joined = rules.join(pieces);
    require(rules.normalize(joined) == joined, "join is not normalised", input);

    const std::string resolved = rules.resolve(pieces.front(), rest);
    require(rules.normalize(resolved) == resolved, "resolve is not normalised", input);
    if (rules.is_absolute(pieces.front()))
        require(rules.is_absolute(resolved), "resolve left the rooted folder's tree", input);

    const auto extension = rules.extname(input);
    const auto base = rules.basename(input, std::nullopt);
    if (extension) {
        require(base.has_value() && base->ends_with("." + *extension), "the extension is not the name's end", input);
    }
    if (base) {
        const auto trimmed = rules.basename(input, pieces.back());
        require(trimmed.has_value() && base->starts_with(*trimmed), "a trimmed name is not a prefix", input);
    }
    return 0;
}
