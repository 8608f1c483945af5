#include "core/setup/AutoModeInstaller.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "core/setup/ClaudeSettingsFile.h"

namespace kestrine {
using nlohmann::json;

bool AutoModeInstaller::isEnabled() {
    const std::optional<json> settings = ClaudeSettingsFile::local().readIfValid();
    if (!settings)
        return false;
    const auto permissions = settings->find("permissions");
    if (permissions == settings->end() || !permissions->is_object())
        return false;
    const auto mode = permissions->find("defaultMode");
    return mode != permissions->end() && *mode == "auto";
}

Status AutoModeInstaller::enable() {
    const ClaudeSettingsFile file = ClaudeSettingsFile::local();
    std::optional<json> settings;
    if (Status read = file.read(&settings); !read)
        return read;
    json root = settings.value_or(json::object());
    if (!root.contains("permissions") || !root["permissions"].is_object())
        root["permissions"] = json::object();
    root["permissions"]["defaultMode"] = "auto";
    return file.write(root);
}

Status AutoModeInstaller::disable() {
    const ClaudeSettingsFile file = ClaudeSettingsFile::local();
    std::optional<json> settings;
    if (Status read = file.read(&settings); !read)
        return read;
    if (!settings)
        return Status::success();
    json& root = *settings;
    const auto permissions = root.find("permissions");
    if (permissions == root.end() || !permissions->is_object())
        return Status::success();

    permissions->erase("defaultMode");
    if (permissions->empty())
        root.erase(permissions);
    // A file left empty goes, unless it is a link: a dotfiles manager would put the link back, and
    // auto mode with it, so the file it points to is written as an empty object instead.
    if (root.empty() && !file.isLink()) {
        file.remove();
        return Status::success();
    }
    return file.write(root);
}

}  // namespace kestrine
