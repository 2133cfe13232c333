// The command keys are written down in four places that must agree: the namespaces the shell
// registers, the allow-list, the page API package's wire map (page-api/src/wire.ts) and the
// reference page (docs/page-api.md).
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "tests/integration/harness.hpp"
#include "vornex/names.hpp"

namespace vornex::testing {
namespace {

using Keys = std::set<std::string>;

std::string read_source(const std::string& path) {
    std::ifstream file(std::string(VORNEX_SOURCE_DIR) + "/" + path);
    EXPECT_TRUE(file) << path;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string key(std::string_view space, std::string_view word) {
    return "plugin:" + std::string(space) + "|" + std::string(word);
}

// The words of a TypeScript command map: `interface Name {` or `type Name = {` with one
// `  word: [payload, reply];` line each, or `{ [W in Union]: ... }` over a union of literals.
std::vector<std::string> wire_words(const std::string& source, const std::string& type_name) {
    std::smatch found;
    const std::regex head("(?:interface " + type_name + " \\{|type " + type_name + " = \\{)([^\\n]*)\\n");
    if (!std::regex_search(source, found, head)) {
        ADD_FAILURE() << "wire.ts has no command map " << type_name;
        return {};
    }
    std::vector<std::string> words;
    std::smatch union_name;
    if (std::regex_search(found[1].first, found[1].second, union_name, std::regex(R"(\[W in (\w+)\])"))) {
        std::smatch literals;
        const std::regex union_head("type " + union_name[1].str() + " =([^;]*);");
        if (!std::regex_search(source, literals, union_head)) ADD_FAILURE() << "no union " << union_name[1];
        const std::string body = literals[1];
        const std::regex literal("'(\\w+)'");
        for (std::sregex_iterator it(body.begin(), body.end(), literal), end; it != end; ++it)
            words.push_back((*it)[1]);
        return words;
    }
    std::istringstream lines(source.substr(found.position() + found.length()));
    const std::regex member(R"(^  (\w+): \[)");
    for (std::string line; std::getline(lines, line) && !line.starts_with("}");) {
        std::smatch word;
        if (std::regex_search(line, word, member)) words.push_back(word[1]);
    }
    // `} & { [W in ShellVersionWord]: ... }` adds the shell-version word.
    if (source.find("} & { [W in ShellVersionWord]", found.position()) == source.find("\n}", found.position()) + 1)
        words.emplace_back(names::shell_version_word);
    return words;
}

Keys keys_of_wire_map() {
    const std::string source = read_source("page-api/src/wire.ts");
    Keys keys;
    const std::regex space(R"(Namespaced<'(\w+)', (\w+)>)");
    for (std::sregex_iterator it(source.begin(), source.end(), space), end; it != end; ++it)
        for (const auto& word : wire_words(source, (*it)[2])) keys.insert(key((*it)[1].str(), word));
    return keys;
}

// The table of the reference page: one row a namespace, its words in backticks.
Keys keys_of_reference_page() {
    const std::string page = read_source("docs/page-api.md");
    const auto table = page.find("## Granted command keys");
    EXPECT_NE(table, std::string::npos);
    std::istringstream lines(page.substr(table));
    Keys keys;
    const std::regex row(R"(^\| `(\w+)` \| (.*)\|$)");
    const std::regex word("`([a-z_]+)`");
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("## ") && !line.starts_with("## Granted")) break;
        std::smatch cells;
        if (!std::regex_match(line, cells, row)) continue;
        const std::string words = cells[2];
        for (std::sregex_iterator it(words.begin(), words.end(), word), end; it != end; ++it) {
            // The page is written for the default shell word.
            std::string w = (*it)[1];
            if (w == "vornex_version") w = names::shell_version_word;
            keys.insert(key(cells[1].str(), w));
        }
    }
    return keys;
}

// What `list` lacks and what it adds against `granted`; empty when they agree.
std::string differences(const Keys& granted, const Keys& list) {
    std::string out;
    for (const auto& k : granted)
        if (!list.contains(k)) out += "missing " + k + "\n";
    for (const auto& k : list)
        if (!granted.contains(k)) out += "extra " + k + "\n";
    return out;
}

TEST(CommandLists, TheRegisteredNamespacesTheAllowListThePackageAndTheReferenceAgree) {
    HeadlessHarness h;
    Keys granted;
    for (const auto& [k, grants] : h.shell().manifest().access.allowed)
        if (!grants.empty()) granted.insert(k);
    EXPECT_EQ(granted.size(), 88u);

    Keys handled;
    for (const auto& [space, commands] : h.shell().router().namespaces())
        if (space != names::channel_namespace)  // answered for every page, never granted
            for (const auto& command : commands->commands()) handled.insert(key(space, command.word));

    // Granted words with no handler, which the page script and the reference page call out.
    Keys unprovided = {key("webview", "internal_toggle_devtools"), key("app", "register_listener"),
                       key("app", "remove_listener")};
    for (const auto* word :
         {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
          "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"})
        unprovided.insert(key("tray", word));

    Keys reachable = handled;
    reachable.insert(unprovided.begin(), unprovided.end());
    // "extra": a handler the allow-list does not grant; "missing": a grant with no handler.
    EXPECT_EQ(differences(granted, reachable), "") << "the registered namespaces";
    for (const auto& k : unprovided) EXPECT_FALSE(handled.contains(k)) << k << " has a handler after all";
    EXPECT_EQ(differences(granted, keys_of_wire_map()), "") << "page-api/src/wire.ts";
    EXPECT_EQ(differences(granted, keys_of_reference_page()), "") << "docs/page-api.md";
}

}  // namespace
}  // namespace vornex::testing
