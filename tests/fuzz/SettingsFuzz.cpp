// Claude Code's settings files of any content, edited by every installer in memory: the same reading,
// editing and writing of text the installers do, without the file. Content we cannot read as a JSON
// object is refused; any other is edited, reads as set up, reads back, and reads as not set up once
// the edit is undone, with every member the user had still there. (That a refused file is left byte
// for byte on disk is the unit tests' job: it is the same refusal, one file write away.)
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "core/prefs/HookPort.h"
#include "core/setup/AutoModeInstaller.h"
#include "core/setup/ClaudeSettingsFile.h"
#include "core/setup/HookInstaller.h"
#include "core/setup/StatuslineInstaller.h"

using namespace kestrine;
using nlohmann::json;

namespace {

// Only names the file in messages: nothing here opens it.
const ClaudeSettingsFile file("/nonexistent/.claude/settings.json");
const std::string token = std::string(64, 'a');

// The object as the file would hold it once written, read back as the next question reads it.
json writtenAndReadBack(const json& edited) {
    std::string text;
    fuzz::require(file.render(edited, &text).ok(), "an edited object can be written");
    std::optional<json> back;
    fuzz::require(file.parse(text, &back).ok() && back.has_value(), "an edited file reads back");
    fuzz::require(*back == edited, "an edited file reads back as it was written");
    return *back;
}

void checkHooks(const json& settings, unsigned short port) {
    const json installed = writtenAndReadBack(HookInstaller::installedIn(settings, token, port));
    fuzz::require(HookInstaller::stateIn(installed, token, port) == HookInstaller::State::current,
                  "installed hooks read as set up");
    fuzz::require(HookInstaller::installedIn(installed, token, port) == installed,
                  "installing again changes nothing");
    const std::optional<json> removed = HookInstaller::uninstalledFrom(installed, port);
    fuzz::require(removed.has_value(), "installed hooks have something to remove");
    const json after = writtenAndReadBack(*removed);
    fuzz::require(HookInstaller::stateIn(after, token, port) == HookInstaller::State::absent,
                  "removed hooks read as not set up");

    // Install then uninstall leaves what uninstall alone leaves, except the values install had to
    // replace: a `hooks` that is not an object, and our events' values that are not lists of groups.
    json expected = HookInstaller::uninstalledFrom(settings, port).value_or(settings);
    if (const auto hooks = settings.find("hooks"); hooks != settings.end()) {
        if (!hooks->is_object()) {
            expected.erase("hooks");
        } else {
            // Our events are those an install into an empty file writes.
            const json ours = HookInstaller::installedIn(json::object(), token, port)["hooks"];
            for (const auto& [event, group] : ours.items()) {
                const auto value = hooks->find(event);
                const bool groups =
                    value != hooks->end() && value->is_array() &&
                    std::all_of(value->begin(), value->end(), [](const json& g) { return g.is_object(); });
                if (value != hooks->end() && !groups)
                    expected["hooks"].erase(event);
            }
            if (expected.contains("hooks") && expected["hooks"].empty())
                expected.erase("hooks");
        }
    }
    fuzz::require(after == expected, "install then uninstall keeps every member the user had");
}

void checkStatusLine(const json& settings) {
    const json installed = writtenAndReadBack(StatuslineInstaller::withStatusLine(settings));
    fuzz::require(StatuslineInstaller::isInstalledIn(installed), "an installed status line reads as set up");
    const json after = writtenAndReadBack(StatuslineInstaller::withoutStatusLine(installed));
    fuzz::require(!StatuslineInstaller::isInstalledIn(after), "a removed status line reads as not set up");
    json expected = settings;
    expected.erase("statusLine");
    fuzz::require(after == expected, "install then uninstall keeps every other member");
}

void checkAutoMode(const json& settings) {
    const json enabled = writtenAndReadBack(AutoModeInstaller::enabledIn(settings));
    fuzz::require(AutoModeInstaller::isEnabledIn(enabled), "enabled auto mode reads as on");
    const std::optional<json> disabled = AutoModeInstaller::disabledIn(enabled);
    fuzz::require(disabled.has_value(), "enabled auto mode has something to remove");
    // A file left empty is deleted, which reads as an empty object does.
    const json after = disabled->empty() ? json::object() : writtenAndReadBack(*disabled);
    fuzz::require(!AutoModeInstaller::isEnabledIn(after), "disabled auto mode reads as off");

    // Enable replaces `permissions` that is not an object; of one that is, only the mode goes.
    json expected = settings;
    const auto permissions = expected.find("permissions");
    if (permissions != expected.end() && permissions->is_object()) {
        permissions->erase("defaultMode");
        if (permissions->empty())
            expected.erase(permissions);
    } else {
        expected.erase("permissions");
    }
    fuzz::require(after == expected, "enable then disable keeps every other member");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content = fuzz::text(data, size);
    std::optional<json> settings;
    if (const Status read = file.parse(content, &settings); !read) {
        fuzz::require(!settings.has_value(), "refused content gives no object");
        fuzz::require(read.message().find(file.path().string()) != std::string::npos,
                      "a refusal names the file");
        return 0;
    }
    const json object = settings.value_or(json::object());
    fuzz::require(object.is_object(), "what is read is an object");
    // The usual port, and a moved one where only loopback URLs on it are ours.
    checkHooks(object, HookPort::defaultPort);
    checkHooks(object, 8080);
    checkStatusLine(object);
    checkAutoMode(object);
    return 0;
}
