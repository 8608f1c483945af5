/*
 * Edits Claude Code's settings as a JSON value in memory and leaves reading and writing the file
 * to ClaudeSettingsFile. Install and uninstall read the settings, pass them through installedIn or
 * uninstalledFrom and write the result, and a step that fails returns its Status before the next
 * one runs. The state check puts the same settings through stateIn and writes nothing. All three
 * tell our groups from others through isOwnGroup, so a change to what counts as ours changes what
 * is replaced, removed and reported together.
 */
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

// One hook to register: `key` is the event's name under `hooks`, `matcher` goes into the group,
// and `route` is appended to the base address to give the handler's URL. Claude Code reads the
// timeout in seconds.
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

// Anything posting to the usual port is ours, whatever the host or path a user wrote by hand.
constexpr const char* ownershipMark = "19485";

// An empty array passes too, since all_of holds for an empty range.
bool isArrayOfObjects(const json& value) {
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const json& e) { return e.is_object(); });
}

// Null when the handler has no `url` or one that is not a string. The pointer leads into
// `handler`, so it holds only while that value lives unchanged.
const std::string* urlOf(const json& handler) {
    const auto url = handler.find("url");
    return url != handler.end() && url->is_string() ? &url->get_ref<const std::string&>() : nullptr;
}

// A port moved away from the usual one is no mark on its own ("80" is in many URLs): only a loopback
// URL on it is ours, and so is a handler that sends our token header, wherever to (written before the
// port moved again).
bool isOwnHandler(const json& handler, unsigned short port) {
    const std::string* url = urlOf(handler);
    if (!url)
        return false;
    if (url->find(ownershipMark) != std::string::npos)
        return true;
    // The header's presence is enough; its value is not compared, so a handler with an earlier
    // token is still ours and gets replaced.
    if (const auto headers = handler.find("headers");
        headers != handler.end() && headers->is_object() && headers->contains(HookToken::headerName))
        return true;
    const std::string suffix = ":" + std::to_string(port) + "/";
    for (const char* host : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
        // Searching backwards from position 0 can only match at the very start, so a loopback
        // address further along in a URL does not count.
        if (url->rfind(host + suffix, 0) == 0)
            return true;
    }
    return false;
}

// A group whose `hooks` is missing or is not an array of objects is not ours, so it is kept as it
// stands.
bool isOwnGroup(const json& group, unsigned short port) {
    const auto handlers = group.find("hooks");
    return handlers != group.end() && isArrayOfObjects(*handlers) &&
           std::any_of(handlers->begin(), handlers->end(),
                       [port](const json& handler) { return isOwnHandler(handler, port); });
}

// Whether one of the group's handlers of ours sends `token` to exactly the address install writes.
bool isCurrent(const json& group, const std::string& token, unsigned short port) {
    // at() throws when the key is missing; stateIn calls this only after isOwnGroup has found a
    // `hooks` array in the group.
    const json& handlers = group.at("hooks");
    // The route comes from the first entry of `events`, which has to stay PermissionRequest
    // because stateIn looks at the groups of that event.
    const std::string address = HookPort::baseAddress(port) + events.front().route;
    return std::any_of(handlers.begin(), handlers.end(), [&](const json& handler) {
        const std::string* url = urlOf(handler);
        if (!url || *url != address)
            return false;
        const auto headers = handler.find("headers");
        if (headers == handler.end() || !headers->is_object())
            return false;
        const auto value = headers->find(HookToken::headerName);
        return value != headers->end() && value->is_string() && value->get_ref<const std::string&>() == token;
    });
}

json withoutOwnGroups(const json& groups, unsigned short port) {
    json kept = json::array();
    for (const json& group : groups) {
        if (!isOwnGroup(group, port))
            kept.push_back(group);
    }
    return kept;
}

// Braces holding pairs that begin with a string become a JSON object, while json::array makes the
// handler list an array explicitly. For Stop the result is {"matcher": "", "hooks": [handler]}
// with a timeout of 10.
json ownGroup(const HookEvent& event, const std::string& token, unsigned short port) {
    const json handler = {
        {"type", "http"},
        {"url", HookPort::baseAddress(port) + event.route},
        {"timeout", event.timeout},
        {"headers", {{HookToken::headerName, token}}},
    };
    return {{"matcher", event.matcher}, {"hooks", json::array({handler})}};
}

}  // namespace

Status HookInstaller::install(unsigned short port) {
    const ClaudeSettingsFile file = ClaudeSettingsFile::user();
    std::optional<json> settings;
    // Settings that cannot be read end the install here, before a token is created or anything is
    // written.
    if (Status read = file.read(&settings); !read)
        return read;
    std::string token;
    if (Status loaded = HookToken::loadOrCreate(&token); !loaded)
        return loaded;
    return file.write(installedIn(settings.value_or(json::object()), token, port));
}

Status HookInstaller::uninstall(unsigned short port) {
    const ClaudeSettingsFile file = ClaudeSettingsFile::user();
    std::optional<json> settings;
    if (Status read = file.read(&settings); !read)
        return read;
    // Ownership does not depend on the token's value, so none is loaded here. No result means
    // there is nothing to edit, and the file is left unwritten.
    const std::optional<json> edited = uninstalledFrom(settings.value_or(json::object()), port);
    return edited ? file.write(*edited) : Status::success();
}

HookInstaller::State HookInstaller::state(unsigned short port) {
    const std::optional<json> settings = ClaudeSettingsFile::user().readIfValid();
    if (!settings)
        return State::absent;
    // Only read: a status check creates no token file and repairs no mode.
    return stateIn(*settings, HookToken::load(), port);
}

// Running it again with the same arguments gives the same settings, because our groups are taken
// out before the new one is appended. An event holding [A, ours, B] becomes [A, B, new ours].
json HookInstaller::installedIn(json root, const std::string& token, unsigned short port) {
    json hooks = root.contains("hooks") && root["hooks"].is_object() ? root["hooks"] : json::object();
    for (const HookEvent& event : events) {
        json groups = hooks.contains(event.key) && isArrayOfObjects(hooks[event.key])
                          ? withoutOwnGroups(hooks[event.key], port)
                          : json::array();
        groups.push_back(ownGroup(event, token, port));
        hooks[event.key] = std::move(groups);
    }
    root["hooks"] = std::move(hooks);
    return root;
}

std::optional<json> HookInstaller::uninstalledFrom(json root, unsigned short port) {
    if (root.empty())
        return std::nullopt;
    const auto found = root.find("hooks");
    if (found == root.end() || !found->is_object())
        return std::nullopt;

    // A reference into `root`, so the edits below change the value that is returned. They leave
    // `found` valid for the erase at the end, since only the object it points to changes.
    json& hooks = *found;
    for (const HookEvent& event : events) {
        const auto groups = hooks.find(event.key);
        if (groups == hooks.end() || !isArrayOfObjects(*groups))
            continue;
        json kept = withoutOwnGroups(*groups, port);
        if (kept.empty()) {
            // `groups` is invalid after this; the next round looks up its own key afresh.
            hooks.erase(groups);
        } else {
            *groups = std::move(kept);
        }
    }
    if (hooks.empty())
        root.erase(found);
    return root;
}

HookInstaller::State HookInstaller::stateIn(const json& settings, const std::optional<std::string>& token,
                                            unsigned short port) {
    const auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !hooks->is_object())
        return State::absent;
    const auto groups = hooks->find("PermissionRequest");
    if (groups == hooks->end() || !isArrayOfObjects(*groups))
        return State::absent;
    const auto ours = [port](const json& group) { return isOwnGroup(group, port); };
    if (std::none_of(groups->begin(), groups->end(), ours))
        return State::absent;

    // `ours` has to be tested first, as isCurrent throws on a group without `hooks`. One group
    // with the right token and address is enough, even beside an outdated one of ours.
    const bool current = token && std::any_of(groups->begin(), groups->end(), [&](const json& group) {
                             return ours(group) && isCurrent(group, *token, port);
                         });
    return current ? State::current : State::outdated;
}

}  // namespace kestrine
