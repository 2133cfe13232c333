/*
 * Pins down the POSIX path rules with tables of input and expected text, all run against one
 * shared rules object. The rules differ mainly in how they treat a rooted piece: join folds it
 * into the path, resolve starts again from it, and push replaces everything before it. The calls
 * that can fail pass through one helper that turns value or error into a string, so both fit in
 * the same table. The last test maps base folders to system folders and checks that each folder
 * number has a location.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/path_rules_posix.hpp"

namespace vornex {
namespace {

// Bound before main runs, so posix_path_rules() must not rely on globals that another source file
// sets up.
const PathRules& rules = posix_path_rules();

// The prefix keeps an error apart from a path that happens to have the same text.
std::string outcome(const std::expected<std::string, std::string>& result) {
    return result ? *result : "error: " + result.error();
}

constexpr std::string_view no_parent = "error: path does not have a parent";
constexpr std::string_view no_extension = "error: path does not have an extension";
constexpr std::string_view no_basename = "error: path does not have a basename";

struct JoinCase {
    std::vector<std::string> paths;
    std::string expected;
};

// The pieces are put together first and the dots are resolved afterwards: "/a" and "../b" make
// /a/../b, which becomes /b. A ".." with nothing left to remove is dropped, so ".." and "a" give
// "a", and "/" stays "/".
TEST(PosixPathRules, JoinNormalisesAndNeverRestartsAtARootedPiece) {
    const std::vector<JoinCase> cases = {
        {{"a", "b"}, "a/b"},
        {{"a/", "/b"}, "a/b"},
        {{"/a", "../b"}, "/b"},
        {{}, "."},
        {{"a", ".."}, "."},
        {{"..", "a"}, "a"},
        {{"/", ".."}, "/"},
        {{"a\\b", "c"}, "a\\b/c"},  // a backslash is an ordinary
                                    // character
        {{"./a//b/./c/"}, "a/b/c"},
        {{"", "a", ""}, "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(rules.join(c.paths), c.expected) << testing::PrintToString(c.paths);
}

struct Case {
    std::string input;
    std::string expected;
};

// In "a/../" the ".." cancels the "a" and only the trailing separator remains, hence "/".
TEST(PosixPathRules, NormalizeKeepsTheTrailingSeparatorAndTheBareDots) {
    const std::vector<Case> cases = {
        {"", ""},         {".", "."},         {"..", ".."},     {"a/../", "/"}, {"/a/b/../c", "/a/c"},
        {"a/b/", "a/b/"}, {"//a//b", "/a/b"}, {"../../a", "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(rules.normalize(c.input), c.expected) << c.input;
}

TEST(PosixPathRules, ResolveStartsFromTheCurrentFolderAndRestartsAtARootedPath) {
    EXPECT_EQ(rules.resolve("/home/u", {"a", "../b"}), "/home/u/b");
    // The rooted "/etc" discards /home/u/a, and "x" is then added to it.
    EXPECT_EQ(rules.resolve("/home/u", {"a", "/etc", "x"}), "/etc/x");
    EXPECT_EQ(rules.resolve("/home/u", {}), "/home/u");
    EXPECT_EQ(rules.resolve("/", {"../.."}), "/");
}

// Only the last component is looked at, and dots are not resolved. The dirname of "a/.." is
// therefore "a", while its basename is refused, because ".." is not a name. A leading dot does not
// start an extension: ".bashrc" has none, ".a.b" has "b".
TEST(PosixPathRules, NamesOfAPath) {
    const std::vector<Case> dirnames = {
        {"/a/b", "/a"},
        {"/a", "/"},
        {"a", ""},
        {"a/b//", "a"},
        {"/", std::string(no_parent)},
        {"", std::string(no_parent)},
        {"a/..", "a"},
    };
    for (const auto& c : dirnames) EXPECT_EQ(outcome(rules.dirname(c.input)), c.expected) << c.input;

    const std::vector<Case> extensions = {
        {"a/b.txt", "txt"},
        {"a.tar.gz", "gz"},
        {"file.", ""},
        {".bashrc", std::string(no_extension)},
        {"a/b", std::string(no_extension)},
        {"a/..", std::string(no_extension)},
        {"/", std::string(no_extension)},
        {".a.b", "b"},
    };
    for (const auto& c : extensions) EXPECT_EQ(outcome(rules.extname(c.input)), c.expected) << c.input;

    EXPECT_EQ(outcome(rules.basename("/a/b.txt", std::nullopt)), "b.txt");
    EXPECT_EQ(outcome(rules.basename("/a/b.txt", ".txt")), "b");
    // The suffix is compared with its case, so "TXT" leaves the name whole.
    EXPECT_EQ(outcome(rules.basename("/a/b.txt", "TXT")), "b.txt");
    EXPECT_EQ(outcome(rules.basename("b.txt", "b.txt")), "");
    EXPECT_EQ(outcome(rules.basename("a/..", std::nullopt)), no_basename);
    EXPECT_EQ(outcome(rules.basename("/", std::nullopt)), no_basename);
}

TEST(PosixPathRules, AbsoluteMeansRooted) {
    EXPECT_TRUE(rules.is_absolute("/"));
    EXPECT_TRUE(rules.is_absolute("/a"));
    EXPECT_FALSE(rules.is_absolute("a/b"));
    EXPECT_FALSE(rules.is_absolute("C:\\x"));
    EXPECT_FALSE(rules.is_absolute(""));
}

// A ".." becomes _up_ and a leading "/" becomes _root_, while "." is dropped. So a/../../b turns
// into a/_up_/_up_/b, which has no step upwards left.
TEST(PosixPathRules, AResourcePathCannotLeaveItsFolder) {
    const std::vector<Case> cases = {
        {"../a", "_up_/a"}, {"/x", "_root_/x"}, {"./a/./b", "a/b"}, {"a/../../b", "a/_up_/_up_/b"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(rules.rebuild_resource_path(c.input), c.expected) << c.input;
    // Given "/etc/passwd" directly, push would replace /opt/app with it. The rebuilt path is
    // relative and is therefore appended.
    EXPECT_EQ(rules.push("/opt/app", rules.rebuild_resource_path("/etc/passwd")), "/opt/app/_root_/etc/passwd");
}

TEST(PosixPathRules, PushAppendsARelativePathAndReplacesWithARootedOne) {
    EXPECT_EQ(rules.push("/a", "b"), "/a/b");
    EXPECT_EQ(rules.push("/a/", "b"), "/a/b");
    EXPECT_EQ(rules.push("/a", "/b"), "/b");
    EXPECT_EQ(rules.push("", "b"), "b");
}

// The system folder names follow Windows and serve here as keys for the XDG folders: configuration
// is looked up under RoamingAppData, data under LocalAppData.
TEST(PosixPathRules, BaseFoldersFollowTheXdgLayout) {
    struct FolderCase {
        BaseFolder folder;
        SystemFolder system;
        bool under_app;
        std::string_view subfolder;
    };
    const std::vector<FolderCase> cases = {
        {BaseFolder::Cache, SystemFolder::UserCache, false, ""},
        {BaseFolder::Config, SystemFolder::RoamingAppData, false, ""},
        {BaseFolder::Data, SystemFolder::LocalAppData, false, ""},
        {BaseFolder::AppCache, SystemFolder::UserCache, true, ""},
        {BaseFolder::AppConfig, SystemFolder::RoamingAppData, true, ""},
        {BaseFolder::AppLog, SystemFolder::LocalAppData, true, "logs"},
        {BaseFolder::Executable, SystemFolder::Profile, false, ".local/bin"},
        {BaseFolder::Fonts, SystemFolder::LocalAppData, false, "fonts"},
        {BaseFolder::Runtime, SystemFolder::UserRuntime, false, ""},
        {BaseFolder::Resources, SystemFolder::Executable, false, ""},
    };
    for (const auto& c : cases) {
        auto location = rules.location(c.folder);
        ASSERT_TRUE(location) << static_cast<int>(c.folder);
        EXPECT_EQ(location->system_folder, c.system) << static_cast<int>(c.folder);
        EXPECT_EQ(location->under_app_identifier, c.under_app) << static_cast<int>(c.folder);
        EXPECT_EQ(location->subfolder, c.subfolder) << static_cast<int>(c.folder);
    }
    // `n` is a std::uint8_t, so the loop ends only while last_base_folder stays below 255. A new
    // folder number within the range needs a location, or this fails.
    for (std::uint8_t n = 1; n <= last_base_folder; ++n)
        EXPECT_TRUE(rules.location(static_cast<BaseFolder>(n))) << int{n};
    EXPECT_EQ(rules.separator(), "/");
    EXPECT_EQ(rules.delimiter(), ":");
}

}  // namespace
}  // namespace vornex
