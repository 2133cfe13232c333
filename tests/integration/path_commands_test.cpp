// The `path` namespace through the whole bridge, on the headless platform's Windows folders
// (user "vornex", executable in `C:\Program Files\Vornex`, current folder `C:\work`).
#include <gtest/gtest.h>

#include "tests/integration/harness.hpp"
#include "tests/support/expected_matchers.hpp"

namespace vornex {
namespace {

using testing::HeadlessHarness;

// One call and what it must answer: the JSON value, or the error text when `error` is set.
struct PathCase {
    std::string command;
    Json body;
    // Read only when `error` is empty; failing cases put null here.
    Json answer;
    // Compared as the whole text, so an expected failure with an empty message can't be expressed.
    std::string error;
};

// The refusal of a "directory" that is not one of 1 to 23; `problem` is the reader's description.
std::string directory_refused(std::string_view problem) {
    // The caller passes just the middle part: "invalid value: integer `0`" yields the prefix, that
    // text and the list of accepted numbers. The view is converted first because a string and a
    // string_view can't be joined with +.
    return std::string("invalid args `directory` for command `resolve_directory`: ") + std::string(problem) +
           ", expected one of 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, "
           "20, "
           "21, 22, 23";
}

void expect_answers(HeadlessHarness& h, const std::vector<PathCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.body.dump());
        auto reply = h.call("plugin:path|" + c.command, c.body);
        ASSERT_TRUE(reply.has_value()) << "no reply";
        if (!c.error.empty()) {
            ASSERT_FALSE(reply->has_value()) << std::get<Json>(**reply).dump();
            EXPECT_THAT(*reply, IsErrorWith(c.error));
        } else {
            ASSERT_TRUE(reply->has_value()) << reply->error();
            EXPECT_EQ(std::get<Json>(**reply), c.answer);
        }
    }
}

// Some rows differ only in a detail. "a" joined with ".." gives ".", while normalizing "a/.."
// gives an empty string: join turns an empty result into a dot. Removing the extension is a plain
// suffix cut, so ".txt" leaves "b" and "txt" leaves "b.". A name ending in a dot has an empty
// extension, but ".bashrc" has none and is an error.
TEST(PathCommands, EdgeCasesAnswerAsWindowsDoes) {
    HeadlessHarness h;
    // The `\\?\` prefix is dropped only where the short form still means the same path. "con" is a
    // reserved device name and a trailing dot is stripped by ordinary Windows path handling, so
    // those two rows keep the prefix. In resolve, a relative path starts at `C:\work` and an
    // absolute one replaces it, after which ".." removes "x".
    expect_answers(
        h,
        {
            {"join", {{"paths", {"a", "b"}}}, R"(a\b)", ""},
            {"join", {{"paths", {"a/", "/b"}}}, R"(a\b)", ""},
            {"join", {{"paths", {"/a", "../b"}}}, R"(\b)", ""},
            {"join", {{"paths", Json::array()}}, ".", ""},
            {"join", {{"paths", {"a", ".."}}}, ".", ""},

            {"normalize", {{"path", "a/./b/../c"}}, R"(a\c)", ""},
            {"normalize", {{"path", "../a"}}, "a", ""},
            {"normalize", {{"path", ".."}}, "..", ""},
            {"normalize", {{"path", ""}}, "", ""},
            {"normalize", {{"path", "a/"}}, R"(a\)", ""},
            {"normalize", {{"path", "a/.."}}, "", ""},
            {"normalize", {{"path", R"(C:\)"}}, R"(C:\)", ""},

            {"resolve", {{"paths", {R"(C:\x)", "..", "y"}}}, R"(C:\y)", ""},
            {"resolve", {{"paths", {"a"}}}, R"(C:\work\a)", ""},

            {"resolve_directory", {{"directory", 17}}, R"(C:\Users\vornex\AppData\Local\com.vornex.desktop\logs)", ""},
            {"resolve_directory", {{"directory", 11}, {"path", "../x"}}, R"(C:\Program Files\Vornex\_up_\x)", ""},
            {"resolve_directory", {{"directory", 19}}, nullptr, "unknown path"},
            {"resolve_directory", {{"directory", 0}}, nullptr, directory_refused("invalid value: integer `0`")},
            {"resolve_directory", {{"directory", 24}}, nullptr, directory_refused("invalid value: integer `24`")},
            {"resolve_directory", {{"directory", 14}, {"path", R"(D:\other)"}}, R"(D:\other)", ""},

            {"dirname", {{"path", R"(C:\a\b\)"}}, R"(C:\a)", ""},
            {"dirname", {{"path", "a"}}, "", ""},
            {"dirname", {{"path", R"(C:\)"}}, nullptr, "path does not have a parent"},

            {"extname", {{"path", "x.tar.gz"}}, "gz", ""},
            {"extname", {{"path", ".bashrc"}}, nullptr, "path does not have an extension"},
            {"extname", {{"path", "file."}}, "", ""},

            {"basename", {{"path", R"(C:\a\b.txt)"}, {"ext", ".txt"}}, "b", ""},
            {"basename", {{"path", R"(C:\a\b.txt)"}, {"ext", "txt"}}, "b.", ""},
            {"basename", {{"path", R"(C:\a\b.txt)"}}, "b.txt", ""},

            {"is_absolute", {{"path", R"(C:\x)"}}, true, ""},
            {"is_absolute", {{"path", R"(\\server\share)"}}, true, ""},
            {"is_absolute", {{"path", R"(\x)"}}, false, ""},
            {"is_absolute", {{"path", "C:x"}}, false, ""},
            {"is_absolute", {{"path", "x"}}, false, ""},

            {"normalize", {{"path", R"(\\?\C:\Users\x)"}}, R"(C:\Users\x)", ""},
            {"normalize", {{"path", R"(\\?\C:\con\x)"}}, R"(\\?\C:\con\x)", ""},
            {"normalize", {{"path", R"(\\?\C:\a.\x)"}}, R"(\\?\C:\a.\x)", ""},
        });
}

// Several numbers share a folder: 2 and 5 are local, 3 and 4 roaming, 13 and 14 the application's
// roaming folder, 15 and 16 its local one.
TEST(PathCommands, ResolveDirectoryMapsEveryBaseFolder) {
    HeadlessHarness h;
    const std::string local = R"(C:\Users\vornex\AppData\Local)";
    const std::string roaming = R"(C:\Users\vornex\AppData\Roaming)";
    const std::string app = R"(\com.vornex.desktop)";
    // Null marks a number that is accepted but has no folder on this platform: 19, 20 and 22. They
    // answer "unknown path", unlike 0 or 24, which are refused as arguments. Number 12 keeps its
    // trailing separator when no path is appended.
    const std::vector<std::pair<int, Json>> folders = {
        {1, R"(C:\Users\vornex\Music)"},
        {2, local},
        {3, roaming},
        {4, roaming},
        {5, local},
        {6, R"(C:\Users\vornex\Documents)"},
        {7, R"(C:\Users\vornex\Downloads)"},
        {8, R"(C:\Users\vornex\Pictures)"},
        {9, R"(C:\Users\Public)"},
        {10, R"(C:\Users\vornex\Videos)"},
        {11, R"(C:\Program Files\Vornex)"},
        {12, local + R"(\Temp\)"},
        {13, roaming + app},
        {14, roaming + app},
        {15, local + app},
        {16, local + app},
        {17, local + app + R"(\logs)"},
        {18, R"(C:\Users\vornex\Desktop)"},
        {19, nullptr},
        {20, nullptr},
        {21, R"(C:\Users\vornex)"},
        {22, nullptr},
        {23, R"(C:\Users\vornex\AppData\Roaming\Microsoft\Windows\Templates)"},
    };
    std::vector<PathCase> cases;
    // Turns each pair into a case; a null folder becomes an expected error, since an empty error
    // text would mean success.
    for (const auto& [number, folder] : folders)
        cases.push_back({"resolve_directory", {{"directory", number}}, folder, folder.is_null() ? "unknown path" : ""});
    expect_answers(h, cases);
}

TEST(PathCommands, ResolveDirectoryAppendsPathWithTheJoinRule) {
    HeadlessHarness h;
    // Below folder 11 nothing is cancelled out: in `D:\x\..\..\y` the drive is dropped, the root
    // becomes `_root_` and each ".." becomes `_up_`, giving `_root_\x\_up_\_up_\y`. A "." simply
    // disappears. For the other folders the ordinary join applies, and a null "path" counts as
    // absent. Number 12 already ends in a separator, and joining "x" adds no second one.
    expect_answers(
        h, {
               // Resource paths are rebuilt so they stay below the executable's folder.
               {"resolve_directory", {{"directory", 11}, {"path", R"(\x)"}}, R"(C:\Program Files\Vornex\_root_\x)", ""},
               {"resolve_directory",
                {{"directory", 11}, {"path", R"(D:\x\..\..\y)"}},
                R"(C:\Program Files\Vornex\_root_\x\_up_\_up_\y)",
                ""},
               {"resolve_directory", {{"directory", 11}, {"path", "./a/b"}}, R"(C:\Program Files\Vornex\a\b)", ""},
               // Elsewhere a rooted path keeps only the folder's drive, a drive path replaces it.
               {"resolve_directory", {{"directory", 13}, {"path", R"(\x)"}}, R"(C:\x)", ""},
               {"resolve_directory", {{"directory", 15}, {"path", "D:x"}}, "D:x", ""},
               {"resolve_directory", {{"directory", 12}, {"path", "x"}}, R"(C:\Users\vornex\AppData\Local\Temp\x)", ""},
               {"resolve_directory", {{"directory", 6}, {"path", nullptr}}, R"(C:\Users\vornex\Documents)", ""},
               {"resolve_directory", {{"directory", 14}, {"path", R"(\\?\C:\Users\x)"}}, R"(C:\Users\x)", ""},
           });
}

TEST(PathCommands, BadArgumentsAreRefusedByKey) {
    HeadlessHarness h;
    expect_answers(
        h, {
               {"join", Json::object(), nullptr,
                "invalid args `paths` for command `join`: command join missing required key paths"},
               {"join",
                {{"paths", "a"}},
                nullptr,
                R"(invalid args `paths` for command `join`: invalid type: string "a", expected a sequence)"},
               {"resolve",
                {{"paths", {"a", 1}}},
                nullptr,
                "invalid args `paths` for command `resolve`: invalid type: integer `1`, expected a "
                "string"},
               {"normalize",
                {{"path", nullptr}},
                nullptr,
                "invalid args `path` for command `normalize`: invalid type: null, expected a string"},
               {"basename",
                {{"path", "a"}, {"ext", 5}},
                nullptr,
                "invalid args `ext` for command `basename`: invalid type: integer `5`, expected a "
                "string"},
               {"resolve_directory",
                {{"directory", 1}, {"path", true}},
                nullptr,
                "invalid args `path` for command `resolve_directory`: invalid type: boolean `true`, "
                "expected a string"},
               {"resolve_directory", {{"directory", "3"}}, nullptr, directory_refused("invalid type: string \"3\"")},
               {"resolve_directory",
                {{"directory", 2.0}},
                nullptr,
                directory_refused("invalid type: floating point `2.0`")},
               {"resolve_directory", {{"directory", -1}}, nullptr, directory_refused("invalid value: integer `-1`")},
               {"dirname", Json::array({"a"}), nullptr,
                "invalid args `path` for command `dirname`: command dirname missing required key "
                "path"},
           });

    auto raw = h.call("plugin:path|is_absolute", Bytes{'C', ':'});
    ASSERT_TRUE(raw && !raw->has_value());
    EXPECT_THAT(*raw, IsErrorWith("invalid args `path` for command `is_absolute`: command is_absolute expected a value "
                                  "for key path but "
                                  "the IPC call used a bytes payload"));
}

TEST(PathCommands, FoldersAreReadAtEachCall) {
    HeadlessHarness h;
    // Changed on a running harness, so the next call gives `D:\projects\a` only if the folder is
    // read again and not kept from startup.
    h.platform().set_system_folder(SystemFolder::Current, R"(D:\projects)");
    EXPECT_EQ(h.ok_json("plugin:path|resolve", {{"paths", {"a"}}}), R"(D:\projects\a)");

    h.platform().set_system_folder(SystemFolder::Current, std::unexpected("Access is denied. (os error 5)"));
    // The path is absolute and its result would not depend on the current folder. The error shows
    // that the folder is read first and that its failure ends the command.
    EXPECT_EQ(h.error("plugin:path|resolve", Json{{"paths", {R"(C:\absolute)"}}}),
              "failed to read current dir: Access is denied. (os error 5)");

    // Unlike the current folder's, this failure's own text does not reach the page; the answer is
    // the general "unknown path".
    h.platform().set_system_folder(SystemFolder::LocalAppData, std::unexpected("The system cannot find the file"));
    // Number 17 is built on the local folder, so it fails along with number 2, whether or not a
    // path is to be appended.
    EXPECT_EQ(h.error("plugin:path|resolve_directory", Json{{"directory", 17}}), "unknown path");
    EXPECT_EQ(h.error("plugin:path|resolve_directory", Json{{"directory", 2}, {"path", "x"}}), "unknown path");
    // The failure stays with the one folder: roaming still resolves.
    EXPECT_EQ(h.ok_json("plugin:path|resolve_directory", {{"directory", 3}}), R"(C:\Users\vornex\AppData\Roaming)");
}

}  // namespace
}  // namespace vornex
