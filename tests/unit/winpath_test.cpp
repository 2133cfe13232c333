#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/winpath/winpath.hpp"

namespace vornex::winpath {
namespace {

// "P:<prefix> R . .. N:<name>", one word per component.
std::string describe(const ParsedPath& parsed) {
    std::string out;
    for (const Component& component : parsed.components) {
        if (!out.empty()) out += ' ';
        switch (component.kind) {
            case ComponentKind::Prefix:
                out += "P:" + component.text;
                break;
            case ComponentKind::RootDir:
                out += 'R';
                break;
            case ComponentKind::CurDir:
                out += '.';
                break;
            case ComponentKind::ParentDir:
                out += "..";
                break;
            case ComponentKind::Normal:
                out += "N:" + component.text;
                break;
        }
    }
    return out;
}

std::string outcome(const std::expected<std::string, std::string>& result) {
    return result ? *result : "error: " + result.error();
}

constexpr std::string_view no_parent = "error: path does not have a parent";
constexpr std::string_view no_extension = "error: path does not have an extension";
constexpr std::string_view no_basename = "error: path does not have a basename";

struct Case {
    std::string input;
    std::string expected;
};

TEST(WinPathParse, RecognisesEveryPrefixForm) {
    struct ParseCase {
        std::string input;
        std::optional<PrefixKind> prefix;
        bool has_root;
        std::string components;
    };
    const std::vector<ParseCase> cases = {
        {R"(C:\a)", PrefixKind::Disk, true, R"(P:C: R N:a)"},
        {R"(c:a)", PrefixKind::Disk, false, R"(P:c: N:a)"},
        {R"(C:.\a)", PrefixKind::Disk, false, R"(P:C: N:a)"},
        {R"(\\server\share\a)", PrefixKind::UNC, true, R"(P:\\server\share R N:a)"},
        {R"(//server/share/a)", PrefixKind::UNC, true, R"(P:\\server\share R N:a)"},
        {R"(\\server)", PrefixKind::UNC, true, R"(P:\\server)"},
        {R"(\\server\\a)", PrefixKind::UNC, true, R"(P:\\server\ R N:a)"},
        {R"(\\.\COM1\x)", PrefixKind::Device, true, R"(P:\\.\COM1 R N:x)"},
        {R"(//./pipe/x)", PrefixKind::Device, true, R"(P:\\.\pipe R N:x)"},
        // Only the exact `\\?\` spelling is verbatim; others are normalised device paths.
        {R"(//?/x/y)", PrefixKind::Device, true, R"(P:\\.\x R N:y)"},
        {R"(\\?\C:\a/b\..\.\\c)", PrefixKind::VerbatimDisk, true, R"(P:\\?\C: R N:a/b N:.. N:. N:c)"},
        {R"(\\?\C:)", PrefixKind::VerbatimDisk, true, R"(P:\\?\C:)"},
        {R"(\\?\C:x)", PrefixKind::Verbatim, true, R"(P:\\?\C:x)"},
        {R"(\\?\UNC\srv\sh\x)", PrefixKind::VerbatimUNC, true, R"(P:\\?\UNC\srv\sh R N:x)"},
        {R"(\\?\UNC)", PrefixKind::Verbatim, true, R"(P:\\?\UNC)"},
        {R"(\\?\pipe\x/y)", PrefixKind::Verbatim, true, R"(P:\\?\pipe R N:x/y)"},
        {R"(\a\\b\)", std::nullopt, true, R"(R N:a N:b)"},
        {R"(./a/./b/..)", std::nullopt, false, R"(. N:a N:b ..)"},
        {R"(a/.)", std::nullopt, false, R"(N:a)"},
        {R"(\.\a)", std::nullopt, true, R"(R N:a)"},
        {"", std::nullopt, false, ""},
    };
    for (const ParseCase& c : cases) {
        const ParsedPath parsed = parse(c.input);
        EXPECT_EQ(parsed.prefix, c.prefix) << c.input;
        EXPECT_EQ(parsed.has_root, c.has_root) << c.input;
        EXPECT_EQ(describe(parsed), c.components) << c.input;
    }
}

TEST(WinPathParse, ToPathWritesComponentsBackWithBackslashes) {
    const std::vector<Case> cases = {
        {R"(//srv/sh/a/b)", R"(\\srv\sh\a\b)"},
        {R"(C:a/b)", R"(C:a\b)"},
        {R"(./a//b/)", R"(.\a\b)"},
        {R"(\\?\C:\a/b)", R"(\\?\C:\a/b)"},
    };
    for (const Case& c : cases) EXPECT_EQ(to_path(parse(c.input).components), c.expected) << c.input;
}

TEST(WinPathPush, FollowsTheJoinRule) {
    struct PushCase {
        std::string base;
        std::string path;
        std::string expected;
    };
    const std::vector<PushCase> cases = {
        {R"(C:\a)", "b", R"(C:\a\b)"},
        {R"(C:\a\)", "b", R"(C:\a\b)"},
        {"a/", "b", "a/b"},
        {"", "b", "b"},
        // Drive-relative: a separator would change the meaning.
        {"C:", "x", "C:x"},
        {R"(C:\a)", "D:x", "D:x"},
        {R"(C:\a)", R"(\\srv\sh\x)", R"(\\srv\sh\x)"},
        {R"(C:\a)", R"(\x)", R"(C:\x)"},
        {R"(\\srv\sh\a)", R"(\x)", R"(\\srv\sh\x)"},
        {R"(//srv/sh/a)", R"(\x)", R"(\\srv\sh\x)"},
        {"rel", R"(\x)", R"(\x)"},
        // A verbatim base reads the added path with the ordinary rules.
        {R"(\\?\C:\a)", "../b/./c", R"(\\?\C:\b\c)"},
        {R"(\\?\C:\a)", R"(\x/y)", R"(\\?\C:\x\y)"},
        {R"(\\?\C:)", "x", R"(\\?\C:\x)"},
    };
    for (const PushCase& c : cases) {
        EXPECT_EQ(push(c.base, c.path), c.expected) << c.base << " + " << c.path;
    }
}

TEST(WinPathSimplifyVerbatim, DropsTheMarkerOnlyWhenThePlainFormMeansTheSame) {
    const std::vector<Case> cases = {
        {R"(\\?\C:\Users\x)", R"(C:\Users\x)"},
        {R"(\\?\c:\)", R"(c:\)"},
        {R"(\\?\C:\console\com0\lpt10\nul.tar.gz\.nul)", R"(C:\console\com0\lpt10\nul.tar.gz\.nul)"},
        {R"(\\?\C:\caf)"
         "\xC3\xA9",
         R"(C:\caf)"
         "\xC3\xA9"},
        // Without a written root it names the volume, not its top folder.
        {R"(\\?\C:)", R"(\\?\C:)"},
        // Reserved device names, also with an extension or trailing dots and spaces.
        {R"(\\?\C:\con\x)", R"(\\?\C:\con\x)"},
        {R"(\\?\C:\CON.txt)", R"(\\?\C:\CON.txt)"},
        {R"(\\?\C:\Lpt9 .log)", R"(\\?\C:\Lpt9 .log)"},
        {R"(\\?\C:\aux)", R"(\\?\C:\aux)"},
        // Windows would strip a trailing dot or space, or resolve `.` and `..`.
        {R"(\\?\C:\a.\x)", R"(\\?\C:\a.\x)"},
        {R"(\\?\C:\a \x)", R"(\\?\C:\a \x)"},
        {R"(\\?\C:\a\..\b)", R"(\\?\C:\a\..\b)"},
        {R"(\\?\C:\a\.)", R"(\\?\C:\a\.)"},
        // Characters a plain path cannot hold.
        {R"(\\?\C:\a:b)", R"(\\?\C:\a:b)"},
        {R"(\\?\C:\a/b)", R"(\\?\C:\a/b)"},
        {R"(\\?\C:\a*b)", R"(\\?\C:\a*b)"},
        {R"(\\?\C:\a?b)", R"(\\?\C:\a?b)"},
        {R"(\\?\C:\a"b)", R"(\\?\C:\a"b)"},
        {R"(\\?\C:\a<b>)", R"(\\?\C:\a<b>)"},
        {R"(\\?\C:\a|b)", R"(\\?\C:\a|b)"},
        {"\\\\?\\C:\\a\x1F"
         "b",
         "\\\\?\\C:\\a\x1F"
         "b"},
        {"\\\\?\\C:\\a\xFF", "\\\\?\\C:\\a\xFF"},
        // Only the drive form has a plain spelling.
        {R"(\\?\UNC\srv\sh\x)", R"(\\?\UNC\srv\sh\x)"},
        {R"(\\?\pipe\x)", R"(\\?\pipe\x)"},
        {R"(C:\x)", R"(C:\x)"},
    };
    for (const Case& c : cases) EXPECT_EQ(simplify_verbatim(c.input), c.expected) << c.input;
}

TEST(WinPathSimplifyVerbatim, CountsNameAndPathLimitsInUtf16Units) {
    const std::string prefix = R"(\\?\C:\)";
    const auto repeat = [](std::string_view unit, std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) out += unit;
        return out;
    };
    const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
    const std::string e_acute = "\xC3\xA9";        // one unit, two bytes
    struct LimitCase {
        std::string path;
        bool simplified;
    };
    const std::vector<LimitCase> cases = {
        {prefix + repeat("a", 255), true},
        {prefix + repeat("a", 256), false},
        {prefix + repeat(emoji, 127), true},
        {prefix + repeat(emoji, 128), false},
        // Counted without the marker: 3 + 200 + 1 + 56 = 260 units; one more is over.
        {prefix + repeat(e_acute, 200) + "\\" + repeat("b", 56), true},
        {prefix + repeat(e_acute, 200) + "\\" + repeat("b", 57), false},
    };
    for (const LimitCase& c : cases) {
        const std::string expected = c.simplified ? c.path.substr(4) : c.path;
        EXPECT_EQ(simplify_verbatim(c.path), expected) << c.path.size() << " bytes";
    }
}

TEST(WinPathJoin, JoinsAsTextThenNormalises) {
    struct JoinCase {
        std::vector<std::string> paths;
        std::string expected;
    };
    const std::vector<JoinCase> cases = {
        {{"a", "b"}, R"(a\b)"},
        {{"a/", "/b"}, R"(a\b)"},
        {{"/a", "../b"}, R"(\b)"},
        {{}, "."},
        {{"a", ".."}, "."},
        {{"", "a", ""}, "a"},
        // An absolute-looking piece in the middle is just more names.
        {{"a", R"(C:\b)"}, R"(a\C:\b)"},
        {{"a", R"(\\srv\sh)"}, R"(a\srv\sh)"},
        {{"C:", "x"}, R"(C:\x)"},
        {{R"(\\?\C:)", "a"}, R"(C:\a)"},
        {{"//srv/sh", "x"}, R"(\\srv\sh\x)"},
        {{"a", "\xFF", "b"}, R"(a\b)"},
        {{"\\\\\xFF\\sh", "x"}, "\\\\\xEF\xBF\xBD\\sh\\x"},
    };
    for (const JoinCase& c : cases) {
        EXPECT_EQ(join(c.paths), c.expected) << testing::PrintToString(c.paths);
    }
}

TEST(WinPathNormalize, ResolvesDotsWithoutTheFileSystem) {
    const std::vector<Case> cases = {
        {"a/./b/../c", R"(a\c)"},
        {"../a", "a"},
        {"..", ".."},
        {".", "."},
        {"", ""},
        {"a/", R"(a\)"},
        {"a/..", ""},
        // Any other empty result still takes the trailing separator.
        {"a/../", R"(\)"},
        {R"(C:\)", R"(C:\)"},
        {R"(C:\..\..\a)", R"(C:\a)"},
        {"C:x", R"(C:\x)"},
        {R"(a\\\\b)", R"(a\b)"},
        {"//srv/sh/a/../b", R"(\\srv\sh\b)"},
        {R"(\\srv\sh\..)", R"(\\srv\sh\)"},
        {"//?/pipe/x", R"(\\.\pipe\x)"},
        {R"(\\?\C:\a\)", R"(C:\a\)"},
        {R"(\\?\C:\a\..\b)", R"(\\?\C:\a\..\b)"},
        {R"(\\?\C:\con\x)", R"(\\?\C:\con\x)"},
        // A name that is not text is dropped, so `..` takes the one before it.
        {"a/b/\xFF/..", "a"},
        {"a/\xFF/b", R"(a\b)"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalize(c.input), c.expected) << c.input;
}

TEST(WinPathResolve, PushesEachPathThenNormalises) {
    struct ResolveCase {
        std::string cwd;
        std::vector<std::string> paths;
        std::string expected;
    };
    const std::vector<ResolveCase> cases = {
        {R"(Z:\cwd)", {R"(C:\x)", "..", "y"}, R"(C:\y)"},
        {R"(Z:\cwd)", {"a"}, R"(Z:\cwd\a)"},
        {R"(Z:\cwd)", {}, R"(Z:\cwd)"},
        {R"(Z:\cwd)", {"a", "../../..", "b"}, R"(Z:\b)"},
        {R"(Z:\cwd)", {R"(\x)"}, R"(Z:\x)"},
        {R"(Z:\cwd)", {"D:x"}, "D:x"},
        {R"(Z:\cwd)", {"//srv/sh/a", "../b"}, R"(\\srv\sh\b)"},
        {R"(\\?\C:\cwd)", {"../y"}, R"(C:\y)"},
        // A stream name inside a path is a name, not a drive; as a whole path it is a drive.
        {R"(Z:\cwd)", {"x/a:s"}, R"(Z:\cwd\x\a:s)"},
        {R"(Z:\cwd)", {"a:s"}, "a:s"},
        {"C:", {"x"}, "C:x"},
        {"", {}, ""},
    };
    for (const ResolveCase& c : cases) {
        EXPECT_EQ(resolve(c.cwd, c.paths), c.expected) << c.cwd << " " << testing::PrintToString(c.paths);
    }
}

TEST(WinPathDirname, DropsTheLastComponent) {
    const std::vector<Case> cases = {
        {R"(C:\a\b\)", R"(C:\a)"},
        {"a/b/c", R"(a\b)"},
        {"a", ""},
        {"..", ""},
        {"C:a", "C:"},
        {R"(\\?\C:\a\b)", R"(C:\a)"},
        {R"(\\?\C:\a)", R"(C:\)"},
        {R"(\\srv\sh\a)", R"(\\srv\sh\)"},
        {"", std::string(no_parent)},
        {R"(C:\)", std::string(no_parent)},
        {R"(\)", std::string(no_parent)},
        {"C:", std::string(no_parent)},
        {R"(\\srv\sh)", std::string(no_parent)},
        {R"(\\?\C:)", std::string(no_parent)},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(dirname(c.input)), c.expected) << c.input;
}

TEST(WinPathExtname, AnswersTheTextAfterTheLastDot) {
    const std::vector<Case> cases = {
        {"x.tar.gz", "gz"},
        {"file.", ""},
        {R"(C:\a\b.txt\)", "txt"},
        {"..x", "x"},
        {".bashrc", std::string(no_extension)},
        {"a", std::string(no_extension)},
        {"dir.d/file", std::string(no_extension)},
        {"", std::string(no_extension)},
        {R"(C:\)", std::string(no_extension)},
        {"a.b/..", std::string(no_extension)},
        {"a.\xFF", std::string(no_extension)},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(extname(c.input)), c.expected) << c.input;
}

TEST(WinPathBasename, RemovesAnExactSuffix) {
    struct BasenameCase {
        std::string path;
        std::optional<std::string_view> ext;
        std::string expected;
    };
    const std::vector<BasenameCase> cases = {
        {R"(C:\a\b.txt)", ".txt", "b"},
        {R"(C:\a\b.txt)", "txt", "b."},
        {R"(C:\a\b.txt)", std::nullopt, "b.txt"},
        {R"(C:\a\b.txt)", ".TXT", "b.txt"},
        {"b.txt", "b.txt", ""},
        {"b.txt/", std::nullopt, "b.txt"},
        {"a\xFF"
         "b",
         std::nullopt,
         "a\xEF\xBF\xBD"
         "b"},
        {"", std::nullopt, std::string(no_basename)},
        {R"(C:\)", ".txt", std::string(no_basename)},
        {"a/..", std::nullopt, std::string(no_basename)},
    };
    for (const BasenameCase& c : cases) {
        EXPECT_EQ(outcome(basename(c.path, c.ext)), c.expected) << c.path;
    }
}

TEST(WinPathIsAbsolute, NeedsAPrefixAndARoot) {
    const std::vector<std::string> absolute = {R"(C:\x)",   "C:/",      R"(\\srv\sh)",      R"(\\.\COM1)",
                                               R"(\\?\C:)", R"(\\?\x)", R"(\\?\UNC\srv\sh)"};
    const std::vector<std::string> relative = {R"(\x)", "C:x", "C:", "x", "", "./x"};
    for (const std::string& path : absolute) EXPECT_TRUE(is_absolute(path)) << path;
    for (const std::string& path : relative) EXPECT_FALSE(is_absolute(path)) << path;
}

TEST(WinPathRebuildResource, NamesTheRootAndEachStepUp) {
    const std::vector<Case> cases = {
        {"../a", R"(_up_\a)"},
        {R"(\x)", R"(_root_\x)"},
        {R"(C:\a\..\b)", R"(_root_\a\_up_\b)"},
        {"./a/./b", R"(a\b)"},
        {"C:a", "a"},
        {R"(\\srv\sh\x)", R"(_root_\x)"},
        // Verbatim names are read as a plain path would read them later.
        {R"(\\?\C:\..\x)", R"(_root_\_up_\x)"},
        {R"(\\?\C:\a/../../b/.)", R"(_root_\a\_up_\_up_\b)"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(rebuild_resource_path(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace vornex::winpath
