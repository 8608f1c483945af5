#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/AnyCodable.h"
#include "core/models/PermissionBehavior.h"

namespace kestrine {

// The body sent back for a permission request, byte for byte. The only text an answer carries is the
// tool name and the suggestions Claude Code itself offered, the message the user wrote for a denial,
// and the answers the user chose for the agent's questions.
struct HookResponse {
    std::string json;

    // The answer for allow or deny (allowAlways is answered by permissionDecisionAlways).
    static HookResponse permissionDecision(PermissionBehavior behavior);

    // Deny, telling the agent why: Claude Code hands `message` to the model as the tool's error result
    // (for ExitPlanMode the session stays in plan mode and the model revises its plan). The message is a
    // JSON string; bytes that are not UTF-8 become U+FFFD.
    static HookResponse permissionDenial(const std::string& message);

    // Allow with the tool's input replaced: for the question tool, its input plus the user's
    // "answers", which Claude Code hands to the model without showing its own picker.
    static HookResponse permissionDecisionWithInput(const nlohmann::json& updatedInput);

    // Allow, and remember: the suggestions go back unchanged as "updatedPermissions"; without them, a
    // rule that always allows the tool.
    static HookResponse permissionDecisionAlways(
        const std::optional<std::vector<AnyCodable>>& permissionSuggestions, const std::string& toolName);
};

}  // namespace kestrine
