/*
 * Checks the decisions taken around a hosted web app: where a navigation goes, how a download is
 * named, what a permission request gets, when a window may close, what colour is painted first and
 * which menu items stay. The longer tests are tables whose rows go one by one through a free
 * function, with EXPECT so that a failing row doesn't hide the later ones. The navigation and
 * permission tests share one app address, and the page a request comes from is compared with it by
 * origin. Permission answers are the one thing remembered between calls; file lookups are replaced
 * by callbacks.
 */
#include "platform/policy/hosted_policy.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vornex::hosted {
namespace {

// Dereferenced without a check, so this address must parse. Its path is /start while the pages
// below use others such as /inbox and still count as the app: scheme, host and port decide, the
// path doesn't.
const url::Url app = *url::parse("https://app.example/start");
constexpr std::string_view in_app = "https://app.example/inbox";
// Nothing handed to decide_navigation marks this host as a sign-in site. To the policy it is just
// another origin, so the sign-in rows must pass on trigger, gesture and redirect alone.
constexpr std::string_view at_idp = "https://login.idp.example/authorize";

using enum NavigationDecision;

// Names the failing row. The enums are printed as numbers and a flag appears only when it is set,
// so a message without "gesture" means the row had none.
std::string describe(const Navigation& n) {
    return std::string(n.url) + " from " + std::string(n.from) + " trigger " + std::to_string(int(n.trigger)) +
           " target " + std::to_string(int(n.target)) + (n.user_gesture ? " gesture" : "") +
           (n.redirect ? " redirect" : "") + (n.popup_shaped ? " popup-shaped" : "") + (n.in_popup ? " in-popup" : "");
}

// A main-frame navigation to another web origin goes to the browser when three things hold at
// once: it is a link click, it has a gesture and it is not a redirect. The at_idp rows drop one of
// these at a time and get Allow. The comparison is with the page the link is on as well as with
// the app: /forgot followed from at_idp stays, help.example from the same page leaves, and a link
// back to the app is allowed from anywhere.
TEST(HostedNavigation, MainFrameStaysOnTheAppAndLetsSignInFlowsLeaveAndComeBack) {
    // Rows fill Navigation by position: url, from, trigger, target, then user_gesture, redirect,
    // popup_shaped and in_popup. A member added in the middle would shift the bare true and false
    // values without a compile error. Members left off a row take the struct's defaults.
    struct Case {
        Navigation navigation;
        NavigationDecision expected;
    } cases[] = {
        // The app's own origin, however reached.
        {{"https://app.example/settings", in_app, Trigger::LinkClick, Target::MainFrame, true}, Allow},
        {{"https://app.example/", "", Trigger::Other}, Allow},
        {{"about:blank", in_app, Trigger::Other}, Allow},
        // Another scheme, port or host is another origin: a followed link goes to the browser.
        {{"https://news.example/story", in_app, Trigger::LinkClick, Target::MainFrame, true}, OpenInBrowser},
        {{"http://app.example/", in_app, Trigger::LinkClick, Target::MainFrame, true}, OpenInBrowser},
        {{"https://app.example:8443/", in_app, Trigger::LinkClick, Target::MainFrame, true}, OpenInBrowser},
        // Script, form and redirect navigations are how sign-in leaves and returns.
        {{at_idp, in_app, Trigger::Other, Target::MainFrame, true}, Allow},
        {{at_idp, in_app, Trigger::FormSubmission, Target::MainFrame, true}, Allow},
        {{at_idp, in_app, Trigger::LinkClick, Target::MainFrame, true, true}, Allow},
        {{at_idp, in_app, Trigger::LinkClick, Target::MainFrame, false}, Allow},
        {{"https://app.example/callback?code=1", at_idp, Trigger::Other}, Allow},
        {{"https://app.example/callback", at_idp, Trigger::LinkClick, Target::MainFrame, true}, Allow},
        // On the sign-in site, its own links stay; a third site's goes to the browser.
        {{"https://login.idp.example/forgot", at_idp, Trigger::LinkClick, Target::MainFrame, true}, Allow},
        {{"https://help.example/", at_idp, Trigger::LinkClick, Target::MainFrame, true}, OpenInBrowser},
        // History and reload stay as the engine has them.
        {{at_idp, in_app, Trigger::BackForward}, Allow},
        {{at_idp, at_idp, Trigger::Reload}, Allow},
        // mailto goes to the mail program, on a gesture only.
        {{"mailto:someone@example.com", in_app, Trigger::LinkClick, Target::MainFrame, true}, OpenInBrowser},
        {{"mailto:someone@example.com", in_app, Trigger::Other}, Refuse},
        // Never a dropped file, a data or blob document, another program's scheme, or nonsense.
        {{"file:///home/user/report.pdf", in_app, Trigger::Other}, Refuse},
        {{"file:///home/user/report.pdf", in_app, Trigger::LinkClick, Target::MainFrame, true}, Refuse},
        {{"data:text/html,<p>hi", in_app, Trigger::Other}, Refuse},
        {{"blob:https://app.example/1c2d", in_app, Trigger::Other}, Refuse},
        {{"ipc://localhost/plugin", in_app, Trigger::Other}, Refuse},
        {{"javascript:alert(1)", in_app, Trigger::LinkClick, Target::MainFrame, true}, Refuse},
        {{"slack://open", in_app, Trigger::LinkClick, Target::MainFrame, true}, Refuse},
        {{"http://[::1", in_app, Trigger::LinkClick, Target::MainFrame, true}, Refuse},
        // A sign-in popup goes wherever its flow takes it, over the web only.
        {{"https://help.example/", at_idp, Trigger::LinkClick, Target::MainFrame, true, false, false, true}, Allow},
        {{"file:///etc/passwd", at_idp, Trigger::Other, Target::MainFrame, false, false, false, true}, Refuse},
    };
    for (const auto& c : cases) EXPECT_EQ(decide_navigation(app, c.navigation), c.expected) << describe(c.navigation);
}

// A popup needs a gesture, the app as the opening page, and either a popup shape or about:blank as
// its address. Failing the last two, a web address still goes to the browser, even one of the
// app's own such as /help. about:blank has no such way out, so from inside a popup it is refused.
TEST(HostedNavigation, NewWindowsOpenASignInPopupOrTheBrowserAndNeverWithoutAGesture) {
    struct Case {
        Navigation navigation;
        NavigationDecision expected;
    } cases[] = {
        // A popup-shaped window.open of the app's page is a sign-in popup, whatever its origin.
        {{at_idp, in_app, Trigger::Other, Target::NewWindow, true, false, true}, OpenPopup},
        {{"https://app.example/popup", in_app, Trigger::Other, Target::NewWindow, true, false, true}, OpenPopup},
        {{"about:blank", in_app, Trigger::Other, Target::NewWindow, true}, OpenPopup},
        // target=_blank and a tab-shaped window.open go to the browser.
        {{"https://news.example/", in_app, Trigger::LinkClick, Target::NewWindow, true}, OpenInBrowser},
        {{"https://app.example/help", in_app, Trigger::LinkClick, Target::NewWindow, true}, OpenInBrowser},
        {{"mailto:a@example.com", in_app, Trigger::LinkClick, Target::NewWindow, true}, OpenInBrowser},
        // Without the user's gesture nothing opens.
        {{at_idp, in_app, Trigger::Other, Target::NewWindow, false, false, true}, Refuse},
        {{"https://news.example/", in_app, Trigger::Other, Target::NewWindow}, Refuse},
        // Only the app opens popups of the shell: a foreign page's and a popup's go to the browser.
        {{"https://other.example/", "https://news.example/", Trigger::Other, Target::NewWindow, true, false, true},
         OpenInBrowser},
        {{"https://other.example/", at_idp, Trigger::Other, Target::NewWindow, true, false, true, true}, OpenInBrowser},
        {{"about:blank", at_idp, Trigger::Other, Target::NewWindow, true, false, true, true}, Refuse},
        // Other schemes never open.
        {{"file:///tmp/x.html", in_app, Trigger::LinkClick, Target::NewWindow, true}, Refuse},
        {{"data:text/html,x", in_app, Trigger::Other, Target::NewWindow, true, false, true}, Refuse},
        {{"ftp://files.example/", in_app, Trigger::LinkClick, Target::NewWindow, true}, Refuse},
    };
    for (const auto& c : cases) EXPECT_EQ(decide_navigation(app, c.navigation), c.expected) << describe(c.navigation);
}

// Frames don't follow the link rules: a page of another origin loads in place, and data: is
// allowed here though the main frame refuses it. mailto still leaves for the mail program, so it
// still needs a gesture.
TEST(HostedNavigation, FramesLoadWebDocumentsButNoOtherScheme) {
    struct Case {
        std::string_view url;
        bool gesture;
        NavigationDecision expected;
    } cases[] = {
        {"https://maps.example/embed", false, Allow}, {"about:srcdoc", false, Allow},
        {"data:text/html,x", false, Allow},           {"mailto:a@example.com", true, OpenInBrowser},
        {"mailto:a@example.com", false, Refuse},      {"file:///etc/passwd", false, Refuse},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decide_navigation(app, {c.url, in_app, Trigger::Other, Target::Subframe, c.gesture}), c.expected)
            << c.url;
}

// With AnyFrame the navigation may belong to a frame or to the page itself. data: and blob:
// therefore turn from Refuse into Allow, as a frame may hold them, while a followed link to
// another origin still goes to the browser and file: stays refused.
TEST(HostedNavigation, AnEngineThatCannotTellFramesApartGetsTheMainFrameRulesPlusFrameDocuments) {
    struct Case {
        Navigation navigation;
        NavigationDecision expected;
    } cases[] = {
        {{"data:text/html,x", in_app, Trigger::Other, Target::AnyFrame}, Allow},
        {{"blob:https://app.example/1c2d", in_app, Trigger::Other, Target::AnyFrame}, Allow},
        {{"https://maps.example/embed", in_app, Trigger::Other, Target::AnyFrame}, Allow},
        {{"https://news.example/", in_app, Trigger::LinkClick, Target::AnyFrame, true}, OpenInBrowser},
        {{"file:///home/user/dropped.pdf", in_app, Trigger::Other, Target::AnyFrame}, Refuse},
        {{"mailto:a@example.com", in_app, Trigger::LinkClick, Target::AnyFrame, true}, OpenInBrowser},
    };
    for (const auto& c : cases) EXPECT_EQ(decide_navigation(app, c.navigation), c.expected) << describe(c.navigation);
}

// The rows above that expect OpenInBrowser carry http, https or mailto addresses, the same three
// schemes accepted here. Keep the two in step, or a decision could name an address that this check
// then turns down.
TEST(HostedNavigation, SystemBrowserGetsWebAndMailUrlsOnly) {
    for (std::string_view url : {"https://a.example/", "http://a.example/", "mailto:a@example.com"})
        EXPECT_TRUE(opens_in_system_browser(url)) << url;
    // tel: and ms-settings: are schemes a system may well have a handler for, and they are refused
    // too: what counts is the short list of accepted schemes, not a list of bad ones.
    for (std::string_view url : {"file:///etc/passwd", "javascript:1", "ms-settings:", "", "data:,x", "tel:123"})
        EXPECT_FALSE(opens_in_system_browser(url)) << url;
}

TEST(HostedNavigation, WayBackIsOfferedAwayFromTheAppOnly) {
    struct Case {
        std::string_view current;
        bool away;
    } cases[] = {
        {in_app, false}, {"about:blank", false}, {"", false}, {at_idp, true}, {"http://app.example/", true},
    };
    for (const auto& c : cases) EXPECT_EQ(away_from_app(app, c.current), c.away) << c.current;
}

// Two conditions meet here: the page is away from the app, as in the test above, and the key is
// Home with Alt. Further modifiers don't matter, unlike the case of the key's name, where "home"
// is no match.
TEST(HostedNavigation, AltHomeGoesBackOnlyFromAnotherOrigin) {
    struct Case {
        std::string_view current;
        KeyPress key;
        bool back;
    } cases[] = {
        {at_idp, {"Home", true}, true},
        {at_idp, {"Home", true, true, true}, true},  // Ctrl and Shift held as well
        {in_app, {"Home", true}, false},             // already there: the page keeps its own key
        {"about:blank", {"Home", true}, false},
        {at_idp, {"Home", false}, false},  // Home alone scrolls the page
        {at_idp, {"Home", false, true}, false},
        {at_idp, {"Left", true}, false},  // the browser's Back stays what it is
        {at_idp, {"home", true}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_goes_back_to_app(app, c.current, c.key), c.back)
            << c.current << " " << c.key.key << (c.key.alt ? " alt" : "") << (c.key.control ? " ctrl" : "")
            << (c.key.shift ? " shift" : "");
}

// Both slash and backslash end a directory part, and what follows the last one is kept. Characters
// such as < and ? become underscores, one for one, while control characters vanish. Dots and
// spaces go from the ends, so "../../.bashrc" gives ".bashrc" and then "bashrc". The fallback name
// must be chosen after that trimming: "..." is not empty until its dots are gone.
TEST(HostedDownloads, SuggestedNamesBecomeOneSafeLeaf) {
    struct Case {
        std::string_view suggested;
        std::string_view leaf;
    } cases[] = {
        {"report.csv", "report.csv"},
        {"../../.bashrc", "bashrc"},
        {"C:\\Users\\x\\evil.exe", "evil.exe"},
        {"/etc/passwd", "passwd"},
        {"a<b>c:d\"e|f?g*h.txt", "a_b_c_d_e_f_g_h.txt"},
        {"line\nbreak\t.txt", "linebreak.txt"},
        {"trailing. . ", "trailing"},
        {"  spaced.txt", "spaced.txt"},
        {"", "download"},
        {"...", "download"},
        {"dir/", "download"},
        {"Résumé 2024.pdf", "Résumé 2024.pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(download_leaf(c.suggested), c.leaf) << c.suggested;
}

// The plain name is taken when free; otherwise numbers count up from 1, so with (1) and (2)
// present the answer is (3). The number goes before the extension, and .tar.gz counts as one
// extension, while v1.2.zip is split at its last dot only. The .profile row shows that the name is
// cleaned before the lookup: it is "profile" that turns out to be taken.
TEST(HostedDownloads, AnExistingFileIsNeverTheDestination) {
    struct Case {
        std::string_view leaf;
        // The transparent comparison lets contains() take the callback's string_view without
        // building a string.
        std::set<std::string, std::less<>> existing;
        std::string_view chosen;
    } cases[] = {
        {"report.csv", {}, "report.csv"},
        {"report.csv", {"report.csv"}, "report (1).csv"},
        {"report.csv", {"report.csv", "report (1).csv", "report (2).csv"}, "report (3).csv"},
        {"report.csv", {"report (1).csv"}, "report.csv"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive (1).tar.gz"},
        {"README", {"README"}, "README (1)"},
        {".profile", {"profile"}, "profile (1)"},
        {"v1.2.zip", {"v1.2.zip"}, "v1.2 (1).zip"},
    };
    for (const auto& c : cases) {
        auto chosen = unique_download_name(c.leaf, [&](std::string_view name) { return c.existing.contains(name); });
        // Compared as an optional, so that running out of names fails the row instead of
        // dereferencing nothing.
        EXPECT_EQ(chosen, std::optional<std::string>(c.chosen)) << c.leaf;
    }
}

TEST(HostedDownloads, GivesUpRatherThanOverwriteWhenEveryNameIsTaken) {
    int asked = 0;
    // The comma counts the call and then answers true, so no name is ever free and the search can
    // end only at its own limit.
    auto chosen = unique_download_name("x.bin", [&](std::string_view) { return ++asked, true; });
    EXPECT_EQ(chosen, std::nullopt);
    // The count takes in every lookup, that of the plain name included, and not just the numbered
    // ones.
    EXPECT_EQ(asked, download_name_attempts);
}

// The folder appears only in the notice for a finished download; the other two outcomes ignore it.
TEST(HostedDownloads, NoticeSaysWhereAndHowItEnded) {
    EXPECT_EQ(download_notice(DownloadOutcome::Finished, "report (1).csv", "Downloads"),
              "Saved report (1).csv in Downloads.");
    EXPECT_EQ(download_notice(DownloadOutcome::Failed, "report.csv", "Downloads"), "Could not save report.csv.");
    EXPECT_EQ(download_notice(DownloadOutcome::Cancelled, "a.zip", "x"), "The download of a.zip was cancelled.");
}

// A remembered answer gives Allow or Deny, and a kind without one gives Ask. Two cases are denied
// without a question: PermissionKind::Other, even from the app, and any request from another
// origin, which covers the http form of the app's address and an empty one.
TEST(HostedPermissions, TheAppIsAskedOncePerKindAndEveryOtherOriginIsDenied) {
    using enum PermissionDecision;
    PermissionAnswers answers;
    // Answers are stored under the origin, while the rows pass page addresses such as /inbox, so
    // the decision has to reduce the address to its origin before it looks one up.
    answers.remember(app.origin(), PermissionKind::Geolocation, false);
    answers.remember(app.origin(), PermissionKind::Notifications, true);
    struct Case {
        std::string_view from;
        PermissionKind kind;
        PermissionDecision expected;
    } cases[] = {
        {"https://app.example/inbox", PermissionKind::Notifications, Allow},
        {"https://app.example/inbox", PermissionKind::Geolocation, Deny},
        {"https://app.example/inbox", PermissionKind::Camera, Ask},
        {"https://app.example/inbox", PermissionKind::ClipboardRead, Ask},
        {"https://app.example/inbox", PermissionKind::Other, Deny},
        {"https://ads.example/frame", PermissionKind::Notifications, Deny},
        {"https://ads.example/frame", PermissionKind::Camera, Deny},
        {"http://app.example/", PermissionKind::Camera, Deny},
        {"", PermissionKind::Microphone, Deny},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decide_permission(app, c.from, c.kind, answers), c.expected) << c.from << " " << int(c.kind);

    // A later answer replaces the earlier one for the same origin and kind only.
    answers.remember(app.origin(), PermissionKind::Geolocation, true);
    // Compared with true rather than tested as a condition: an optional holding a remembered
    // refusal would also convert to true.
    EXPECT_EQ(answers.answer(app.origin(), PermissionKind::Geolocation), true);
    EXPECT_EQ(answers.answer(app.origin(), PermissionKind::Notifications), true);
    // nullopt means never answered, which is not the same as false, a remembered refusal.
    EXPECT_EQ(answers.answer("https://ads.example", PermissionKind::Geolocation), std::nullopt);
}

TEST(HostedPermissions, QuestionNamesTheAppAndWhatItWants) {
    EXPECT_EQ(permission_question(PermissionKind::Notifications, "Vornex"), "Allow Vornex to show notifications?");
    // Camera and microphone together are a kind of their own, so a page wanting both leads to one
    // question.
    EXPECT_EQ(permission_question(PermissionKind::CameraAndMicrophone, "Vornex"),
              "Allow Vornex to use your camera and microphone?");
    EXPECT_EQ(permission_question(PermissionKind::ClipboardRead, "Vornex"), "Allow Vornex to read what you copied?");
}

// An unresponsive page is closed at once, asked or not. A responsive one is asked first, and
// nullopt means that no question is waiting yet. The limit itself already closes: at
// close_answer_seconds the answer is Close, 0.01 seconds earlier it is still AskPage. The fixed
// rows also bound the constant, which must be above 0.5 and at most 60.
TEST(HostedClose, AHungOrSilentPageNeverHoldsTheWindow) {
    using enum CloseDecision;
    struct Case {
        CloseRequest request;
        CloseDecision expected;
    } cases[] = {
        {{true, std::nullopt}, AskPage},
        {{true, 0.5}, AskPage},
        {{true, close_answer_seconds - 0.01}, AskPage},
        {{true, close_answer_seconds}, Close},
        {{true, 60.0}, Close},
        {{false, std::nullopt}, Close},
        {{false, 0.1}, Close},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decide_close(c.request), c.expected)
            << c.request.page_responsive << " " << c.request.unanswered_for.value_or(-1);
}

// The window's own colour is optional, and the theme is consulted only when it is absent. The
// brand colour is tried with both themes to show that neither alters it.
TEST(HostedFirstPaint, WindowColourWinsOverTheTheme) {
    const Rgba brand = {0x12, 0x34, 0x56, 0xff};
    EXPECT_EQ(first_paint_background(brand, Theme::Dark), brand);
    EXPECT_EQ(first_paint_background(brand, Theme::Light), brand);
    EXPECT_EQ(first_paint_background(std::nullopt, Theme::Light), light_background);
    EXPECT_EQ(first_paint_background(std::nullopt, Theme::Dark), dark_background);
}

// Items count as unwanted unless known to work, so Other is dropped. The devtools flag matters for
// InspectElement, which is why that item alone appears with both values. OpenLink goes while
// OpenLinkInNewWindow stays.
TEST(HostedContextMenu, KeepsOnlyItemsThatWorkHereAlike) {
    struct Case {
        MenuAction action;
        bool devtools;
        bool kept;
    } cases[] = {
        {MenuAction::Copy, false, true},
        {MenuAction::Paste, false, true},
        {MenuAction::SpellingGuess, false, true},
        {MenuAction::CopyLinkAddress, false, true},
        {MenuAction::OpenLinkInNewWindow, false, true},  // goes where a followed link goes
        {MenuAction::DownloadLink, false, true},         // saved like every download
        {MenuAction::DownloadImage, false, true},
        {MenuAction::Back, false, true},
        {MenuAction::Reload, false, true},
        {MenuAction::OpenLink, false, false},
        {MenuAction::OpenImageInNewWindow, false, false},
        {MenuAction::OpenFrameInNewWindow, false, false},
        {MenuAction::OpenMediaInNewWindow, false, false},
        {MenuAction::Stop, false, false},
        {MenuAction::FontMenu, false, false},
        {MenuAction::Other, false, false},
        {MenuAction::InspectElement, false, false},
        {MenuAction::InspectElement, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keeps_menu_item(c.action, {c.devtools}), c.kept) << int(c.action) << " devtools " << c.devtools;
}

}  // namespace
}  // namespace vornex::hosted
