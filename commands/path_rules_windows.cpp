#include "commands/path_rules_windows.hpp"

#include "support/winpath/winpath.hpp"

namespace vornex {
namespace {

class WindowsPathRules final : public PathRules {
public:
    std::string_view separator() const override { return "\\"; }
    std::string_view delimiter() const override { return ";"; }

    std::optional<FolderLocation> location(BaseFolder folder) const override {
        using enum SystemFolder;
        switch (folder) {
            case BaseFolder::Music:
                return folder_of(Music);
            case BaseFolder::Cache:
                return folder_of(LocalAppData);
            case BaseFolder::Config:
                return folder_of(RoamingAppData);
            case BaseFolder::Data:
                return folder_of(RoamingAppData);
            case BaseFolder::LocalData:
                return folder_of(LocalAppData);
            case BaseFolder::Documents:
                return folder_of(Documents);
            case BaseFolder::Downloads:
                return folder_of(Downloads);
            case BaseFolder::Pictures:
                return folder_of(Pictures);
            case BaseFolder::Public:
                return folder_of(Public);
            case BaseFolder::Videos:
                return folder_of(Videos);
            case BaseFolder::Resources:
                return folder_of(Executable);
            case BaseFolder::Temp:
                return folder_of(Temp);
            case BaseFolder::AppConfig:
                return app_folder_under(RoamingAppData);
            case BaseFolder::AppData:
                return app_folder_under(RoamingAppData);
            case BaseFolder::AppLocalData:
                return app_folder_under(LocalAppData);
            case BaseFolder::AppCache:
                return app_folder_under(LocalAppData);
            case BaseFolder::AppLog:
                return app_folder_under(LocalAppData, "logs");
            case BaseFolder::Desktop:
                return folder_of(Desktop);
            case BaseFolder::Executable:
                return std::nullopt;
            case BaseFolder::Fonts:
                return std::nullopt;
            case BaseFolder::Home:
                return folder_of(Profile);
            case BaseFolder::Runtime:
                return std::nullopt;
            case BaseFolder::Templates:
                return folder_of(Templates);
        }
        return std::nullopt;
    }

    std::string push(std::string_view base, std::string_view path) const override { return winpath::push(base, path); }
    std::string rebuild_resource_path(std::string_view path) const override {
        return winpath::rebuild_resource_path(path);
    }
    std::string simplify(std::string_view path) const override { return winpath::simplify_verbatim(path); }

    std::string join(const std::vector<std::string>& paths) const override { return winpath::join(paths); }
    std::string normalize(std::string_view path) const override { return winpath::normalize(path); }
    std::string resolve(std::string_view current_folder, const std::vector<std::string>& paths) const override {
        return winpath::resolve(current_folder, paths);
    }
    std::expected<std::string, std::string> dirname(std::string_view path) const override {
        return winpath::dirname(path);
    }
    std::expected<std::string, std::string> extname(std::string_view path) const override {
        return winpath::extname(path);
    }
    std::expected<std::string, std::string> basename(std::string_view path,
                                                     std::optional<std::string_view> ext) const override {
        return winpath::basename(path, ext);
    }
    bool is_absolute(std::string_view path) const override { return winpath::is_absolute(path); }
};

}  // namespace

const PathRules& windows_path_rules() {
    static const WindowsPathRules rules;
    return rules;
}

}  // namespace vornex
