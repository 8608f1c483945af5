/*
 * Switches auto mode by editing one member of the local settings. Enabling and disabling read the
 * file, pass the whole object through a pure edit (enabledIn, disabledIn) and write the result; a
 * file that cannot be read as an object stops them before any write. isEnabled() is more lenient
 * and takes such a file as not enabled.
 */
#include "core/setup/AutoModeInstaller.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "core/setup/ClaudeSettingsFile.h"

namespace kestrine {
using nlohmann::json;

bool AutoModeInstaller::isEnabled() {
    const std::optional<json> settings = ClaudeSettingsFile::local().readIfValid();
    return settings && isEnabledIn(*settings);
}

Status AutoModeInstaller::enable() {
    const ClaudeSettingsFile file = ClaudeSettingsFile::local();
    std::optional<json> settings;
    if (Status read = file.read(&settings); !read)
        return read;
    return file.write(enabledIn(settings.value_or(json::object())));
}

Status AutoModeInstaller::disable() {
    const ClaudeSettingsFile file = ClaudeSettingsFile::local();
    std::optional<json> settings;
    if (Status read = file.read(&settings); !read)
        return read;
    if (!settings)
        return Status::success();
    // None means there was no `permissions` object to edit, so the file is not rewritten.
    const std::optional<json> root = disabledIn(std::move(*settings));
    if (!root)
        return Status::success();
    // A file left empty goes, unless it is a link: a dotfiles manager would put the link back, and
    // auto mode with it, so the file it points to is written as an empty object instead.
    if (root->empty() && !file.isLink()) {
        file.remove();
        return Status::success();
    }
    return file.write(*root);
}

json AutoModeInstaller::enabledIn(json root) {
    // A `permissions` of another type, such as a list, is replaced, because no named member can be
    // set in it.
    if (!root.contains("permissions") || !root["permissions"].is_object())
        root["permissions"] = json::object();
    root["permissions"]["defaultMode"] = "auto";
    return root;
}

std::optional<json> AutoModeInstaller::disabledIn(json root) {
    const auto permissions = root.find("permissions");
    if (permissions == root.end() || !permissions->is_object())
        return std::nullopt;
    permissions->erase("defaultMode");
    // {"permissions":{"defaultMode":"auto"}} ends as {} here, which disable() takes as a file left
    // empty. With another member beside the mode, `permissions` stays.
    if (permissions->empty())
        root.erase(permissions);
    return root;
}

bool AutoModeInstaller::isEnabledIn(const json& settings) {
    const auto permissions = settings.find("permissions");
    if (permissions == settings.end() || !permissions->is_object())
        return false;
    const auto mode = permissions->find("defaultMode");
    // A mode that is not a string simply compares unequal, so its type needs no check.
    return mode != permissions->end() && *mode == "auto";
}

}  // namespace kestrine
