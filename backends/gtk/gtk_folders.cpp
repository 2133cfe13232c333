// The system folders behind the `path` commands, from the XDG base and user directories. The
// folders carry their Windows names; docs/linux.md lists the mapping.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "backends/gtk/gtk_platform.hpp"
#include "support/format.hpp"

namespace vornex::gtk {
namespace {

constexpr std::string_view unconfigured_folder = "the XDG user directory is not configured";

// GLib owns the returned path, hence the copy; null means the directory is not set and becomes an
// error, not an empty path.
WindowResult<std::string> special(GUserDirectory directory) {
    const char* path = g_get_user_special_dir(directory);
    if (!path) return std::unexpected(std::string(unconfigured_folder));
    return std::string(path);
}

// The operating system's message, as the standard library writes an OS error.
std::unexpected<std::string> os_error(int code) {
    // Code 2, for example, gives "No such file or directory (os error 2)" in an untranslated
    // locale.
    return std::unexpected(fmt::format("{} (os error {})", std::strerror(code), code));
}

WindowResult<std::string> executable_folder() {
    std::string path(PATH_MAX, '\0');
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return os_error(errno);
    // readlink writes no terminator and returns the byte count, so the count sets the length:
    // "/usr/bin/app" returns 12, and the folder is then "/usr/bin".
    path.resize(static_cast<std::size_t>(n));
    gchar* folder = g_path_get_dirname(path.c_str());
    std::string result = folder;
    g_free(folder);
    return result;
}

WindowResult<std::string> current_folder() {
    std::string path(PATH_MAX, '\0');
    if (!getcwd(path.data(), path.size())) return os_error(errno);
    // getcwd does terminate its result; cutting there drops the zero padding, which would
    // otherwise stay part of the string. For "/home" the length goes from PATH_MAX to 5.
    path.resize(std::strlen(path.c_str()));
    return path;
}

}  // namespace

// Folders read through special() can fail when unconfigured. The data, config, cache and runtime
// folders come from GLib with its own defaults, such as ~/.local/share for data when XDG_DATA_HOME
// is unset, so they need no null check.
WindowResult<std::string> GtkPlatform::system_folder(SystemFolder folder) {
    switch (folder) {
        case SystemFolder::Music:
            return special(G_USER_DIRECTORY_MUSIC);
        case SystemFolder::LocalAppData:
            return std::string(g_get_user_data_dir());
        case SystemFolder::RoamingAppData:
            return std::string(g_get_user_config_dir());
        case SystemFolder::Documents:
            return special(G_USER_DIRECTORY_DOCUMENTS);
        case SystemFolder::Downloads:
            // Has no fallback to home, unlike the folder that downloads are saved into: an unset
            // directory is reported to the caller.
            return special(G_USER_DIRECTORY_DOWNLOAD);
        case SystemFolder::Pictures:
            return special(G_USER_DIRECTORY_PICTURES);
        case SystemFolder::Public:
            return special(G_USER_DIRECTORY_PUBLIC_SHARE);
        case SystemFolder::Videos:
            return special(G_USER_DIRECTORY_VIDEOS);
        case SystemFolder::Desktop:
            return special(G_USER_DIRECTORY_DESKTOP);
        case SystemFolder::Profile:
            return std::string(g_get_home_dir());
        case SystemFolder::Templates:
            return special(G_USER_DIRECTORY_TEMPLATES);
        case SystemFolder::Temp:
            return std::string(g_get_tmp_dir());
        case SystemFolder::Executable:
            return executable_folder();
        case SystemFolder::Current:
            return current_folder();
        case SystemFolder::UserCache:
            return std::string(g_get_user_cache_dir());
        case SystemFolder::UserRuntime:
            return std::string(g_get_user_runtime_dir());
    }
    // Reached only by a value outside the cases above; as the switch has no default, the function
    // still needs a result here.
    return std::unexpected(std::string(unconfigured_folder));
}

}  // namespace vornex::gtk
