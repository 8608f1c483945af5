#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "core/util/Status.h"

namespace kestrine {

// Turns Claude Code's "auto" permission mode on and off in the user's local settings
// (~/.claude/settings.local.json, `permissions.defaultMode`) and tells whether it is on.
// New Claude Code sessions pick the change up.
class AutoModeInstaller {
public:
    static bool isEnabled();
    // Sets the mode to "auto"; every other member of the file and of `permissions` stays.
    static Status enable();
    // Removes the mode, whatever it was; a file left empty is deleted (through a link, it is written
    // as an empty object instead).
    static Status disable();

    // The edits themselves, on the settings object (an empty one for a missing file), so that they can
    // be checked without a file. Disabling gives nothing when there is nothing to write back, and an
    // empty object when the file is left with nothing in it.
    static nlohmann::json enabledIn(nlohmann::json settings);
    static std::optional<nlohmann::json> disabledIn(nlohmann::json settings);
    static bool isEnabledIn(const nlohmann::json& settings);
};

}  // namespace kestrine
