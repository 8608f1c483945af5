#include "core/setup/HookInstaller.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/setup/ClaudeSettingsFile.h"
#include "core/util/HookToken.h"

namespace kestrine {
using nlohmann::json;

namespace {

struct HookEvent {
    const char* key;
    const char* matcher;
    const char* route;
    int timeout;
};

// Install and uninstall walk the events in this order.
constexpr std::array<HookEvent, 6> events{{
    {"PermissionRequest", "", "/hooks/permission-request", 300},
    {"Stop", "", "/hooks/stop", 10},
    {"PostToolUseFailure", "", "/hooks/post-tool-use-failure", 10},
    {"SessionEnd", "", "/hooks/session-end", 10},
    {"PreToolUse", "", "/hooks/pre-tool-use", 10},
    {"Notification", "permission_prompt|idle_prompt|elicitation_dialog", "/hooks/notification", 10},
}};

constexpr const char* serverAddress = "http://localhost:19485";
// Anything posting to our port is ours, whatever the host or path a user wrote by hand.
constexpr const char* ownershipMark = "19485";

bool isArrayOfObjects(const json& value) {
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const json& e) { return e.is_object(); });
}

bool isOwnHandler(const json& handler) {
    const auto url = handler.find("url");
    return url != handler.end() && url->is_string() &&
           url->get_ref<const std::string&>().find(ownershipMark) != std::string::npos;
}

bool isOwnGroup(const json& group) {
    const auto handlers = group.find("hooks");
    return handlers != group.end() && isArrayOfObjects(*handlers) &&
           std::any_of(handlers->begin(), handlers->end(), isOwnHandler);
}

bool carriesToken(const json& group, const std::string& token) {
    const json& handlers = group.at("hooks");
    return std::any_of(handlers.begin(), handlers.end(), [&](const json& handler) {
        if (!isOwnHandler(handler))
            return false;
        const auto headers = handler.find("headers");
        if (headers == handler.end() || !headers->is_object())
            return false;
        const auto value = headers->find(HookToken::headerName);
        return value != headers->end() && value->is_string() && value->get_ref<const std::string&>() == token;
    });
}

json withoutOwnGroups(const json& groups) {
    json kept = json::array();
    for (const json& group : groups) {
        if (!isOwnGroup(group))
            kept.push_back(group);
    }
    return kept;
}

json ownGroup(const HookEvent& event, const std::string& token) {
    const json handler = {
        {"type", "http"},
        {"url", std::string(serverAddress) + event.route},
        {"timeout", event.timeout},
        {"headers", {{HookToken::headerName, token}}},
    };
    return {{"matcher", event.matcher}, {"hooks", json::array({handler})}};
}

}  // namespace

Status HookInstaller::install() {
    const ClaudeSettingsFile file = ClaudeSettingsFile::user();
    std::optional<json> settings;
    if (Status read = file.read(&settings); !read)
        return read;
    std::string token;
    if (Status loaded = HookToken::loadOrCreate(&token); !loaded)
        return loaded;

    json root = settings.value_or(json::object());
    json hooks = root.contains("hooks") && root["hooks"].is_object() ? root["hooks"] : json::object();
    for (const HookEvent& event : events) {
        json groups = hooks.contains(event.key) && isArrayOfObjects(hooks[event.key])
                          ? withoutOwnGroups(hooks[event.key])
                          : json::array();
        groups.push_back(ownGroup(event, token));
        hooks[event.key] = std::move(groups);
    }
    root["hooks"] = std::move(hooks);
    return file.write(root);
}

Status HookInstaller::uninstall() {
    const ClaudeSettingsFile file = ClaudeSettingsFile::user();
    std::optional<json> settings;
    if (Status read = file.read(&settings); !read)
        return read;
    if (!settings || settings->empty())
        return Status::success();
    json& root = *settings;
    const auto found = root.find("hooks");
    if (found == root.end() || !found->is_object())
        return Status::success();

    json& hooks = *found;
    for (const HookEvent& event : events) {
        const auto groups = hooks.find(event.key);
        if (groups == hooks.end() || !isArrayOfObjects(*groups))
            continue;
        json kept = withoutOwnGroups(*groups);
        if (kept.empty()) {
            hooks.erase(groups);
        } else {
            *groups = std::move(kept);
        }
    }
    if (hooks.empty())
        root.erase(found);
    return file.write(root);
}

bool HookInstaller::isInstalled() {
    const std::optional<json> settings = ClaudeSettingsFile::user().readIfValid();
    if (!settings)
        return false;
    const auto hooks = settings->find("hooks");
    if (hooks == settings->end() || !hooks->is_object())
        return false;
    const auto groups = hooks->find("PermissionRequest");
    if (groups == hooks->end() || !isArrayOfObjects(*groups))
        return false;

    // Only read: a status check creates no token file and repairs no mode.
    const std::optional<std::string> token = HookToken::load();
    if (!token)
        return false;
    return std::any_of(groups->begin(), groups->end(),
                       [&](const json& group) { return isOwnGroup(group) && carriesToken(group, *token); });
}

}  // namespace kestrine
