// vornex-bundle-marker: the packaging step's tool for the installer-kind marker.
//
//   vornex-bundle-marker <executable> <CODE>     rewrites the three-letter code in place
//   vornex-bundle-marker --print <executable>    prints the current code
//
// The marker prefix must occur exactly once in the file; otherwise nothing is written. Exit
// status 0 on success, 1 when the file cannot be used, 2 for a wrong command line.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <expected>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/format.hpp"
#include "vornex/names.hpp"

namespace {

// Length of the code in the file and on the command line. Both being equal is what lets write_code
// replace it without moving other bytes.
constexpr std::size_t code_size = 3;
constexpr std::string_view usage =
    "usage: vornex-bundle-marker <executable> <CODE>\n"
    "       vornex-bundle-marker --print <executable>\n"
    "CODE is three capital letters: DEB, RPM, APP, MSI or NSS for the known installer kinds.\n";

std::expected<std::string, std::string> read_file(const std::string& path) {
    std::error_code error;
    // The overload with an error code does not throw. A directory, for which the check itself
    // succeeds, gets the fixed text.
    if (!std::filesystem::is_regular_file(path, error))
        return std::unexpected(fmt::format("cannot read {}: {}", path, error ? error.message() : "not a regular file"));
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(fmt::format("cannot read {}: {}", path, std::strerror(errno)));
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg answers -1 on failure; converted to std::size_t that would ask for an enormous string,
    // so it is refused first.
    if (size < 0) return std::unexpected(fmt::format("cannot read {}", path));
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Reading fewer bytes than asked sets the stream's fail state, so a partly read file is not
    // searched. An empty file passes and ends in find_code as having no marker.
    if (!in) return std::unexpected(fmt::format("cannot read {}", path));
    return bytes;
}

// The offset of the code: right after the one occurrence of the prefix that has room for it.
std::expected<std::size_t, std::string> find_code(const std::string& bytes, const std::string& path) {
    const std::string_view prefix = vornex::names::bundle_marker_prefix;
    std::vector<std::size_t> found;
    for (auto at = bytes.find(prefix); at != std::string::npos; at = bytes.find(prefix, at + 1))
        if (at + prefix.size() + code_size <= bytes.size()) found.push_back(at + prefix.size());
    if (found.empty()) return std::unexpected(fmt::format("no installer-kind marker in {}", path));
    // With several candidates there is no way to tell which one counts, so none is chosen.
    if (found.size() > 1)
        return std::unexpected(
            fmt::format("{} installer-kind markers in {}; expected exactly one", found.size(), path));
    return found.front();
}

// Checks the shape, not the meaning: "DEB" passes and so does an unlisted "XYZ", while "deb", "DE"
// and "DEBS" do not.
bool is_code(std::string_view code) {
    return code.size() == code_size && std::ranges::all_of(code, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Returns the exit status so that callers can report and leave in one statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "vornex-bundle-marker: %s\n", message.c_str());
    return 1;
}

int print_code(const std::string& path) {
    auto bytes = read_file(path);
    if (!bytes) return fail(bytes.error());
    auto at = find_code(*bytes, path);
    if (!at) return fail(at.error());
    std::printf("%s\n", bytes->substr(*at, code_size).c_str());
    return 0;
}

int write_code(const std::string& path, std::string_view code) {
    auto bytes = read_file(path);
    if (!bytes) return fail(bytes.error());
    auto at = find_code(*bytes, path);
    if (!at) return fail(at.error());
    const std::string previous = bytes->substr(*at, code_size);

    // Opening for both reading and writing keeps the existing contents; `out` alone would empty
    // the file. It is opened after the marker has been found, so a refused file is left untouched.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!file) return fail(fmt::format("cannot write {}: {}", path, std::strerror(errno)));
    file.seekp(static_cast<std::streamoff>(*at));
    file.write(code.data(), static_cast<std::streamsize>(code.size()));
    // Flushing brings a failed write to light before success is printed; the destructor would not
    // report it.
    file.flush();
    if (!file) return fail(fmt::format("writing {} failed", path));
    std::printf("%s: %s -> %.*s\n", path.c_str(), previous.c_str(), static_cast<int>(code.size()), code.data());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--print") return print_code(args[1]);
    // A first argument starting with "--" is not taken as a path, so a mistyped option ends at the
    // usage text with status 2.
    if (args.size() == 2 && !args[0].starts_with("--")) {
        if (!is_code(args[1])) {
            std::fprintf(stderr, "vornex-bundle-marker: `%s` is not a code of three capital letters\n%.*s",
                         args[1].c_str(), static_cast<int>(usage.size()), usage.data());
            return 2;
        }
        return write_code(args[0], args[1]);
    }
    std::fprintf(stderr, "%.*s", static_cast<int>(usage.size()), usage.data());
    return 2;
}
