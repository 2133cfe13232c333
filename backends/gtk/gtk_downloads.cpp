// Downloads, for every web view of a web context: saved without a dialog into the user's
// Downloads folder (home when there is none) under a name no file has, never overwriting; the
// window tells where each went and how it ended.
#include <glib/gstdio.h>

#include <set>
#include <string>

#include "backends/gtk/gtk_notices.hpp"
#include "backends/gtk/gtk_platform.hpp"
#include "platform/policy/hosted_policy.hpp"

namespace vornex::gtk {
namespace {

// The destinations of downloads under way, which no other download may take.
std::set<std::string>& saving() {
    // One set for the whole process, built on first use, so downloads from different web contexts
    // see each other's paths.
    static std::set<std::string> paths;
    return paths;
}

std::string downloads_folder() {
    const char* home = g_get_home_dir();
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    // GLib returns null for an unset directory, and a user directory that is switched off is
    // commonly set to the home folder itself. Both cases move on to a "Downloads" folder under
    // home, and to home only when that is missing too.
    if (special && g_file_test(special, G_FILE_TEST_IS_DIR) && g_strcmp0(special, home) != 0) return special;
    gchar* fallback = g_build_filename(home, "Downloads", nullptr);
    std::string folder = g_file_test(fallback, G_FILE_TEST_IS_DIR) ? fallback : home;
    g_free(fallback);
    return folder;
}

std::string joined(const std::string& folder, std::string_view leaf) {
    gchar* path = g_build_filename(folder.c_str(), std::string(leaf).c_str(), nullptr);
    std::string result = path;
    g_free(path);
    return result;
}

// Per-download record, owned by the WebKitDownload and deleted with it. `path` and `leaf` stay
// empty until a destination is chosen.
struct DownloadState {
    GtkPlatform* platform = nullptr;
    std::string folder;
    std::string path;
    std::string leaf;
    bool failed = false;
    bool cancelled = false;
};

constexpr const char* state_key = "vornex-download";

DownloadState& state_of(WebKitDownload* download) {
    return *static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), state_key));
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    DownloadState& state = state_of(download);
    state.folder = downloads_folder();
    auto leaf = hosted::unique_download_name(suggested ? suggested : "", [&](std::string_view name) {
        const std::string path = joined(state.folder, name);
        // The symlink test is needed because the existence test follows links and reports a
        // dangling one as absent. The set covers names already given out whose file may not be on
        // disk yet.
        return g_file_test(path.c_str(), G_FILE_TEST_EXISTS) || g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK) ||
               saving().contains(path);
    });
    if (!leaf) {
        // Set before the cancel, whose own error arrives in on_failed as a user cancellation:
        // on_finished tests `failed` first, so this still ends as Failed.
        state.failed = true;
        webkit_download_cancel(download);
        return TRUE;
    }
    state.leaf = *leaf;
    state.path = joined(state.folder, *leaf);
    // Reserves the path until on_finished erases it.
    saving().insert(state.path);
    // Should a file appear there after all, the download fails rather than replace it.
    webkit_download_set_allow_overwrite(download, FALSE);
    // The destination is set as a URI, so a space in the name travels as %20.
    gchar* uri = g_filename_to_uri(state.path.c_str(), nullptr, nullptr);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
}

// Only records the kind of failure; WebKit emits "finished" after "failed", and the report is made
// there.
void on_failed(WebKitDownload* download, GError* error, gpointer) {
    DownloadState& state = state_of(download);
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
        state.cancelled = true;
    else
        state.failed = true;
}

void on_finished(WebKitDownload* download, gpointer) {
    DownloadState& state = state_of(download);
    // Without a chosen destination the path is empty and this erases nothing.
    saving().erase(state.path);
    const auto outcome = state.failed      ? hosted::DownloadOutcome::Failed
                         : state.cancelled ? hosted::DownloadOutcome::Cancelled
                                           : hosted::DownloadOutcome::Finished;
    gchar* folder_name = g_path_get_basename(state.folder.c_str());
    std::string name = state.leaf.empty() ? std::string("the file") : state.leaf;
    std::string text = hosted::download_notice(outcome, name, folder_name);
    g_free(folder_name);
    // With no window found for the view, the log line below is the only report.
    if (NativeWindow* w = window_of_view(*state.platform, webkit_download_get_web_view(download)))
        show_download_notice(*w, text, state.folder, outcome == hosted::DownloadOutcome::Finished);
    // The temporary string with the path lives until the end of the full call, so its c_str()
    // stays valid while the message is formatted.
    g_message("%s%s", text.c_str(), state.path.empty() ? "" : (" (" + state.path + ")").c_str());
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* state = new DownloadState;
    state->platform = static_cast<GtkPlatform*>(data);
    // Attached before the handlers are connected, since each of them dereferences it through
    // state_of without a null check.
    g_object_set_data_full(G_OBJECT(download), state_key, state,
                           [](gpointer p) { delete static_cast<DownloadState*>(p); });
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

// The handler keeps a bare pointer to `platform`, which must therefore outlive the downloads of
// this context.
void connect_downloads(GtkPlatform& platform, WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &platform);
}

}  // namespace vornex::gtk
