/*
 * Decides whether a page may call a command, and checks each part of that decision. A permission
 * catalogue is expanded into an access table, a page's URL is classified as local or remote, and
 * AccessControl looks the command up by its whole key, that origin and the window's label. The
 * early tests take the catalogue, key splitting, label patterns and origin classification
 * separately; the later ones build call origins by hand and go through the lookup. Several totals
 * are fixed numbers, so adding or removing a permission means updating them here.
 */
#include <gtest/gtest.h>

#include <set>

#include "access/authorisation.hpp"
#include "manifest/app_manifest.hpp"
#include "support/wildcard.hpp"

namespace vornex {
namespace {

TEST(AccessTable, GrantsExactlyTheRootSetExpansion) {
    const auto catalogue = build_permission_catalogue();
    const auto table = resolve_access_table(catalogue);
    // The total must equal the sum of the counts per namespace below: 7 + 4 + 5 + 22 + 8 + 1 + 11
    // + 4 + 26 = 88. Changing one grant therefore means changing both places.
    ASSERT_EQ(table.allowed.size(), 88u);
    EXPECT_TRUE(table.denied.empty());
    EXPECT_FALSE(table.app_manifest);
    std::map<std::string, int> per_namespace;
    for (const auto& [key, grants] : table.allowed) {
        // This has to stop the test when it fails, because the next lines index the first grant.
        // Each command has exactly one, for local pages in the window `main`, with no pattern for
        // web views.
        ASSERT_EQ(grants.size(), 1u) << key;
        EXPECT_FALSE(grants[0].context.remote);
        EXPECT_EQ(grants[0].windows, std::vector<LabelPattern>{LabelPattern("main")});
        EXPECT_TRUE(grants[0].webviews.empty());
        auto split = split_command(key);
        per_namespace[std::string(split.ns)]++;
    }
    // Whole maps are compared, so a namespace that is not listed here fails the test as surely as
    // a wrong count.
    EXPECT_EQ(per_namespace, (std::map<std::string, int>{{"app", 7},
                                                         {"event", 4},
                                                         {"image", 5},
                                                         {"menu", 22},
                                                         {"path", 8},
                                                         {"resources", 1},
                                                         {"tray", 11},
                                                         {"webview", 4},
                                                         {"window", 26}}));
    EXPECT_TRUE(table.allowed.contains("plugin:app|vornex_version"));
    EXPECT_TRUE(table.allowed.contains("plugin:window|internal_toggle_maximize"));
}

TEST(PermissionCatalogue, ListsEveryCommandWithItsPair) {
    const auto catalogue = build_permission_catalogue();
    EXPECT_EQ(catalogue.size(), 11u);
    std::size_t commands = 0;
    for (const auto& [key, ns] : catalogue) {
        for (const auto& [id, entry] : ns.permissions) {
            // Only the allowing half of each pair is counted, so the total below is a number of
            // commands and not of permissions. The denying half is looked up from the command that
            // the allowing entry names.
            if (!id.starts_with("allow-")) continue;
            ++commands;
            ASSERT_EQ(entry.commands_allowed.size(), 1u);
            auto deny = ns.permissions.find(permission_identifier("deny-", entry.commands_allowed[0]));
            // The search may come back with the end iterator, which must not be dereferenced, so
            // the test stops here before reading the entry.
            ASSERT_NE(deny, ns.permissions.end()) << id;
            EXPECT_EQ(deny->second.commands_denied, entry.commands_allowed);
        }
    }
    // The catalogue lists far more commands than the 88 the table grants. Being listed does not
    // make a command callable: `allow-set-title` exists, yet the lookup tests below expect
    // set_title to be refused.
    EXPECT_EQ(commands, 160u);
    EXPECT_TRUE(catalogue.at("core:window").permissions.contains("allow-set-title"));
    EXPECT_EQ(catalogue.at("log").default_set.members, std::vector<std::string>{"allow-log"});
    EXPECT_EQ(catalogue.at("core").default_set.members.front(), "core:path:default");
}

TEST(CommandSplit, FollowsTheBarRule) {
    // After the exact, case-sensitive prefix `plugin:`, the namespace runs to the first bar and
    // the word to the next one. `plugin:window|inner_size|extra` therefore gives `window` and
    // `inner_size`, and the rest is dropped. With no bar the word is empty, and without the prefix
    // both parts are.
    struct Case {
        std::string_view command;
        bool namespaced;
        std::string_view ns, word;
    } cases[] = {
        {"plugin:window|inner_size", true, "window", "inner_size"},
        {"plugin:window", true, "window", ""},
        {"plugin:window|inner_size|extra", true, "window", "inner_size"},
        {"plugin:|x", true, "", "x"},
        {"Plugin:window|inner_size", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        auto split = split_command(c.command);
        EXPECT_EQ(split.namespaced, c.namespaced) << c.command;
        EXPECT_EQ(split.ns, c.ns) << c.command;
        EXPECT_EQ(split.word, c.word) << c.command;
    }
}

TEST(LabelPattern, MatchesShellStyleWildcardsOnTheWholeLabel) {
    // A pattern has to cover the whole label, so `main` does not match `main2`. For `a*b*c` and
    // `aXbYbZc`, the stars can take `X` and `YbZ`; without the final c no split works. A bracket
    // that is never closed stands for itself, and `?` takes one character even when, like é, it is
    // several bytes long in UTF-8.
    struct Case {
        const char* pattern;
        const char* label;
        bool matches;
    } cases[] = {
        {"main", "main", true},
        {"main", "main2", false},
        {"main", "Main", false},
        {"main", "", false},
        {"m?in", "main", true},
        {"m*", "main", true},
        {"*", "", true},
        {"*n", "main", true},
        {"*x", "main", false},
        {"[lm]ain", "main", true},
        {"[!m]ain", "main", false},
        {"[a-z]ain", "main", true},
        {"[!a-z]ain", "Main", true},
        {"ma[", "ma[", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"?", "é", true},
        {"**a**", "bab", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LabelPattern(c.pattern).matches(c.label), c.matches) << c.pattern << " ~ " << c.label;
}

TEST(OriginClassifier, OnlyTheApplicationOriginAndAssetPagesAreLocal) {
    // The first argument is the application's own address, and the list holds the origins the
    // bundled assets are served from. The two are compared separately, but both by scheme, host
    // and port.
    OriginClassifier classify(url::parse("https://app.vornex.com/"),
                              {*url::parse("http://vornex.localhost/"), *url::parse("https://vornex.localhost/")});
    struct Case {
        const char* page;
        bool local;
    } cases[] = {
        {"https://app.vornex.com/", true},
        {"https://app.vornex.com/deep/page?x#y", true},
        {"https://APP.vornex.com:443/", true},
        {"https://app.vornex.com./", false},
        {"http://app.vornex.com/", false},
        {"https://app.vornex.com:8443/", false},
        {"https://evil.app.vornex.com/", false},
        {"https://vornex.com/", false},
        {"https://app.vornex.com@evil.com/", false},
        {"https://evil.com/app.vornex.com", false},
        {"http://vornex.localhost/", true},
        {"https://vornex.localhost/index.html", true},
        {"http://vornex.localhost:80/", true},
        // Another port on the asset host is whatever listens there, not the shell.
        {"http://vornex.localhost:8080/", false},
        {"https://vornex.localhost:8443/", false},
        {"ftp://vornex.localhost/", false},
        {"vornex://localhost/", false},
        {"http://ipc.localhost/", false},
        {"http://127.0.0.1/", false},
    };
    for (const auto& c : cases) {
        auto page = url::parse(c.page);
        ASSERT_TRUE(page) << c.page;
        auto origin = classify.classify(*page);
        EXPECT_EQ(origin.local, c.local) << c.page;
        if (!c.local) {
            // A remote origin carries the page's full address in its normalised form, not just the
            // origin part.
            EXPECT_EQ(origin.remote_url, page->href());
        }
    }
}

// Only the asset origins that the web views really serve count, in their exact scheme: a backend
// that serves the assets under a scheme of its own gives no meaning to the asset host.
TEST(OriginClassifier, AssetPagesAreThoseOfTheServedOriginsOnly) {
    struct Case {
        std::vector<const char*> served;
        const char* page;
        bool local;
    };
    // Serving the assets over http does not make the https address local, and with nothing served
    // no asset page is local, although the application's address is set in every case.
    const std::vector<Case> cases = {
        {{"vornex://localhost/"}, "vornex://localhost/index.html", true},
        {{"vornex://localhost/"}, "http://vornex.localhost/", false},
        {{"vornex://localhost/"}, "vornex://other/", false},
        {{"http://vornex.localhost/"}, "https://vornex.localhost/", false},
        {{}, "http://vornex.localhost/", false},
    };
    for (const auto& c : cases) {
        // The table stores plain text, so each case parses its own list before building a
        // classifier; nothing carries over from one case to the next.
        std::vector<url::Url> served;
        for (const auto* origin : c.served) served.push_back(*url::parse(origin));
        OriginClassifier classify(url::parse("https://app.vornex.com/"), served);
        EXPECT_EQ(classify.classify(*url::parse(c.page)).local, c.local) << c.page;
    }
}

TEST(OriginClassifier, RegisteredSchemeHostsAreLocalOnlyOnceRegistered) {
    OriginClassifier classify(url::parse("https://app.vornex.com/"), {});
    auto page = *url::parse("http://custom.localhost/x");
    // The same page is classified before and after the registration, so the changed answer can
    // only come from that call. Registering `custom` covers the host custom.localhost over http,
    // but not over ws.
    EXPECT_FALSE(classify.classify(page).local);
    classify.register_app_scheme("custom");
    EXPECT_TRUE(classify.classify(page).local);
    EXPECT_FALSE(classify.classify(*url::parse("ws://custom.localhost/")).local);
}

TEST(AccessControl, LooksUpByWholeKeyOriginAndWindowLabel) {
    AccessControl access(resolve_access_table(build_permission_catalogue()));
    // These origins are built by hand rather than by the classifier, so this test depends only on
    // the lookup.
    const CallOrigin local{true, {}};
    const CallOrigin remote{false, "https://evil.com/"};
    // The lookup takes the window's label as a callable and not as a string. The inner lambda
    // captures the label by value, because the parameter is gone once the helper returns.
    auto label = [](std::string l) { return [l] { return l; }; };
    // This is the one call that is granted. The lines below change the origin, the window or the
    // key. Keys are compared exactly, so an upper-case letter or a trailing space is enough to be
    // refused, and a command from the catalogue that the table leaves out is refused too.
    EXPECT_TRUE(access.lookup("plugin:window|inner_size", label("main"), "main", local));
    EXPECT_FALSE(access.lookup("plugin:window|inner_size", label("main"), "main", remote));
    EXPECT_FALSE(access.lookup("plugin:window|inner_size", label("main2"), "main", local));
    EXPECT_FALSE(access.lookup("plugin:window|set_title", label("main"), "main", local));
    EXPECT_FALSE(access.lookup("plugin:log|log", label("main"), "main", local));
    EXPECT_FALSE(access.lookup("plugin:window|Inner_size", label("main"), "main", local));
    EXPECT_FALSE(access.lookup("plugin:window|inner_size ", label("main"), "main", local));
    EXPECT_FALSE(access.lookup("plugin:app|app_hide", label("main"), "main", local));
}

// The reason behind each refusal, as the developer's terminal names it; the page's reply text is
// the same for all of them.
TEST(AccessControl, NamesWhyItRefused) {
    auto table = resolve_access_table(build_permission_catalogue());
    // The deny entry has to be added before the table is moved into AccessControl. Its pattern
    // matches every window, and its default context applies to the local call in the last row
    // below.
    table.denied["plugin:window|title"] = {CommandGrant{GrantContext{}, {LabelPattern("*")}, {}, std::nullopt}};
    AccessControl access(std::move(table));
    const CallOrigin local{true, {}};
    const CallOrigin remote{false, "http://127.0.0.1:7391/"};
    struct Case {
        std::string_view key;
        std::string window;
        std::string_view webview;
        CallOrigin origin;
        RefusalReason reason;
    };
    // The rows fix the order in which reasons are reported: the key first, then the origin, then
    // the window. A remote page asking for the ungranted set_title gets KeyNotGranted, and a
    // remote page in the window `other` gets OriginNotLocal. Changing that order would mislead
    // whoever reads the terminal.
    const Case cases[] = {
        // A granted key from a page on another origin than the application's.
        {"plugin:app|name", "main", "main", remote, RefusalReason::OriginNotLocal},
        // The origin is named first even when the window would not match either.
        {"plugin:app|name", "other", "other", remote, RefusalReason::OriginNotLocal},
        // A key the allow-list leaves out fails on the key, from a page of either origin.
        {"plugin:window|set_title", "main", "main", local, RefusalReason::KeyNotGranted},
        {"plugin:window|set_title", "main", "main", remote, RefusalReason::KeyNotGranted},
        {"plugin:window|Inner_size", "main", "main", local, RefusalReason::KeyNotGranted},
        // A granted key from a window other than `main`, by its window and by its web view.
        {"plugin:window|inner_size", "settings", "settings", local, RefusalReason::WindowNotGranted},
        {"plugin:window|inner_size", "", "", local, RefusalReason::WindowNotGranted},
        {"plugin:window|title", "main", "main", local, RefusalReason::Denied},
    };
    for (const auto& c : cases) {
        // Capturing the case by reference works because the callable is used while the loop
        // variable still exists.
        auto found = access.lookup(
            c.key, [&] { return c.window; }, c.webview, c.origin);
        // The error may be read only when the lookup was refused, so an unexpected grant has to
        // end the test here.
        ASSERT_FALSE(found) << c.key;
        EXPECT_EQ(found.error(), c.reason) << c.key << " from window '" << c.window << "'";
    }
    EXPECT_EQ(describe(RefusalReason::OriginNotLocal), "origin not local");
    EXPECT_EQ(describe(RefusalReason::KeyNotGranted), "key not granted");
    EXPECT_EQ(describe(RefusalReason::WindowNotGranted), "window not granted");
}

TEST(AccessControl, DenyTableWinsOverTheAllowTable) {
    auto table = resolve_access_table(build_permission_catalogue());
    // The wildcard covers every window but only this one key, so is_visible stays granted in the
    // last check. That shows the refusal comes from the deny entry and not from the origin or the
    // label.
    table.denied["plugin:window|title"] = {CommandGrant{GrantContext{}, {LabelPattern("*")}, {}, std::nullopt}};
    AccessControl access(std::move(table));
    auto main = [] { return std::string("main"); };
    EXPECT_FALSE(access.lookup("plugin:window|title", main, "main", CallOrigin{true, {}}));
    EXPECT_TRUE(access.lookup("plugin:window|is_visible", main, "main", CallOrigin{true, {}}));
}

}  // namespace
}  // namespace vornex
