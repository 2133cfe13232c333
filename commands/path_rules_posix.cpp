/*
 * Implements the path rules for `/`-separated paths purely on text, without touching the file
 * system, so symbolic links are not followed. Most operations cut the path into pieces with split
 * and rebuild a string from them; join and resolve first glue their inputs together and then share
 * one lexical clean-up. Results built from path bytes are made valid text before they go back to
 * the page. The pieces are views into the input, which must stay alive while they are used.
 */
#include "commands/path_rules_posix.hpp"

#include "support/path_texts.hpp"
#include "support/utf8.hpp"

namespace vornex {
namespace {

using utf8::is_valid_utf8;
using utf8::to_text_lossy;

using path_texts::no_basename;
using path_texts::no_extension;
using path_texts::no_parent;

enum class PieceKind { Root, Current, Parent, Name };
struct Piece {
    PieceKind kind;
    std::string_view text;
};

// Runs of `/` count as one; `.` is kept only as the very first piece of a relative path.
std::vector<Piece> split(std::string_view path) {
    std::vector<Piece> pieces;
    if (path.starts_with('/')) pieces.push_back({PieceKind::Root, "/"});
    // A rooted path has its Root piece by now, so a `.` right after the root is not kept: "/./a"
    // gives the root and "a", while "./a//b/" gives ".", "a" and "b".
    bool at_start = pieces.empty();
    std::size_t begin = 0;
    // Running up to and including size() is fine, as substr accepts that position and yields an
    // empty name, which is skipped. The last round sets begin past the end.
    while (begin <= path.size()) {
        std::size_t end = path.find('/', begin);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view name = path.substr(begin, end - begin);
        if (!name.empty()) {
            if (name == ".") {
                if (at_start) pieces.push_back({PieceKind::Current, name});
            } else {
                pieces.push_back({name == ".." ? PieceKind::Parent : PieceKind::Name, name});
            }
            at_start = false;
        }
        begin = end + 1;
    }
    return pieces;
}

// The root piece already ends in a separator, so the root, "a" and "b" become "/a/b" without a
// doubled slash.
std::string to_path(std::span<const Piece> pieces) {
    std::string path;
    for (const Piece& piece : pieces) {
        if (!path.empty() && !path.ends_with('/')) path += '/';
        path += piece.text;
    }
    return path;
}

bool is_rooted(std::string_view path) {
    return path.starts_with('/');
}

// A relative path goes after a separator; a rooted one replaces the base.
std::string push_path(std::string_view base, std::string_view path) {
    // With an empty base the path is returned alone; adding a separator would turn a relative path
    // into a rooted one.
    if (is_rooted(path) || base.empty()) return std::string(path);
    std::string joined(base);
    if (!joined.ends_with('/')) joined += '/';
    joined += path;
    return joined;
}

// `.` goes, `..` takes back the last name (a leading one vanishes, the root stays), a name that
// is not valid text is dropped.
std::string normalise_lexically(std::string_view path) {
    bool rooted = false;
    std::vector<std::string_view> names;
    for (const Piece& piece : split(path)) {
        switch (piece.kind) {
            case PieceKind::Root:
                rooted = true;
                break;
            case PieceKind::Current:
                break;
            case PieceKind::Parent:
                // With no name left to take back, `..` has no effect: "/a/../../b" gives "/b" and
                // "../x" gives "x".
                if (!names.empty()) names.pop_back();
                break;
            case PieceKind::Name:
                if (is_valid_utf8(piece.text)) names.push_back(piece.text);
                break;
        }
    }
    std::string result = rooted ? "/" : "";
    for (std::string_view name : names) {
        if (!result.empty() && !result.ends_with('/')) result += '/';
        result += name;
    }
    return result;
}

// Looks at the last piece, so a trailing separator or `.` does not matter: "a/b/" and "a/b/." both
// give "b". The root, `..` and an empty path have no file name.
std::optional<std::string_view> file_name(std::string_view path) {
    const std::vector<Piece> pieces = split(path);
    if (pieces.empty() || pieces.back().kind != PieceKind::Name) return std::nullopt;
    return pieces.back().text;
}

// Passing Posix to the base makes location() read the POSIX column. The class adds no data and its
// methods are const, so a single instance can serve every caller.
class PosixPathRules final : public PathRules {
public:
    PosixPathRules() : PathRules(PathStyle::Posix) {}

    std::string_view separator() const override { return "/"; }
    std::string_view delimiter() const override { return ":"; }

    std::string push(std::string_view base, std::string_view path) const override { return push_path(base, path); }

    std::string rebuild_resource_path(std::string_view path) const override {
        std::string out;
        for (const Piece& piece : split(path)) {
            std::string_view name = piece.text;
            if (piece.kind == PieceKind::Current) continue;
            // Root and parent pieces are swapped for ordinary names, so push does not see a rooted
            // path and no `..` piece is carried over from the input.
            if (piece.kind == PieceKind::Root) name = path_texts::root_name;
            if (piece.kind == PieceKind::Parent) name = path_texts::parent_name;
            if (!out.empty()) out += '/';
            out += name;
        }
        return to_text_lossy(out);
    }

    // POSIX paths need no last step; the method exists because resolve_directory calls it whatever
    // the style.
    std::string simplify(std::string_view path) const override { return std::string(path); }

    std::string join(const std::vector<std::string>& paths) const override {
        std::string joined;
        for (const std::string& path : paths) {
            // Plain concatenation, so a later rooted path does not replace the earlier ones: "a"
            // and "/b" give "a/b", where resolve would give "/b". Empty entries add nothing.
            joined += path;
            if (!path.empty() && !path.ends_with('/')) joined += '/';
        }
        std::string text = to_text_lossy(normalise_lexically(joined));
        // Names that cancel out, as in "a" and "..", leave the relative path to the same folder,
        // written ".".
        return text.empty() ? "." : text;
    }

    std::string normalize(std::string_view path) const override {
        // The clean-up loses a trailing separator, which is put back at the end: "a/./b/../c/"
        // gives "a/c/".
        std::string text = to_text_lossy(normalise_lexically(path));
        if (text.empty()) {
            if (path == "..") return "..";
            if (path == ".") return ".";
            if (path.empty()) return "";
        }
        // Any other input that comes to nothing keeps its trailing separator, so `a/../` gives `/`.
        if (path.ends_with('/') && !text.ends_with('/')) text += '/';
        return text;
    }

    std::string resolve(std::string_view current_folder, const std::vector<std::string>& paths) const override {
        std::string whole(current_folder);
        // Goes from left to right, and a rooted entry discards all before it: from "/home", the
        // entries "a", "/b" and "c" give "/b/c".
        for (const std::string& path : paths) whole = push_path(whole, path);
        return to_text_lossy(normalise_lexically(whole));
    }

    std::expected<std::string, std::string> dirname(std::string_view path) const override {
        const std::vector<Piece> pieces = split(path);
        // An empty path and the root have no parent and are refused. A single relative name does
        // have one, the empty path, so "a" answers "" and "/a" answers "/".
        if (pieces.empty() || pieces.back().kind == PieceKind::Root) return std::unexpected(std::string(no_parent));
        return to_text_lossy(to_path(std::span(pieces).first(pieces.size() - 1)));
    }

    std::expected<std::string, std::string> extname(std::string_view path) const override {
        const auto name = file_name(path);
        if (!name) return std::unexpected(std::string(no_extension));
        const std::size_t dot = name->rfind('.');
        // A dot in first place marks a hidden file, not an extension, so ".profile" is refused.
        // The last dot counts: "a.tar.gz" gives "gz", and "a." gives an empty extension.
        if (dot == std::string_view::npos || dot == 0) return std::unexpected(std::string(no_extension));
        const std::string_view extension = name->substr(dot + 1);
        if (!is_valid_utf8(extension)) return std::unexpected(std::string(no_extension));
        return std::string(extension);
    }

    std::expected<std::string, std::string> basename(std::string_view path,
                                                     std::optional<std::string_view> ext) const override {
        const auto name = file_name(path);
        if (!name) return std::unexpected(std::string(no_basename));
        std::string text = to_text_lossy(*name);
        // The ending is matched literally, dot included: "b.txt" gives "b" for ".txt" but "b." for
        // "txt". ends_with guarantees that ext is no longer than the text, so the subtraction
        // cannot wrap.
        if (ext && text.ends_with(*ext)) text.resize(text.size() - ext->size());
        return text;
    }

    bool is_absolute(std::string_view path) const override { return is_rooted(path); }
};

}  // namespace

const PathRules& posix_path_rules() {
    // Built once on the first call, which C++ makes thread-safe for a local static, and alive
    // until the program exits, so path_rules_for can hand out its address.
    static const PosixPathRules rules;
    return rules;
}

}  // namespace vornex
