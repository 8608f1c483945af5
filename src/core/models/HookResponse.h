#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/AnyCodable.h"
#include "core/models/PermissionBehavior.h"

namespace kestrine {

// The body sent back for a permission request, byte for byte. No answer ever carries user text other
// than the tool name and the suggestions Claude Code itself offered.
struct HookResponse {
    std::string json;

    // The answer for allow or deny (allowAlways is answered by permissionDecisionAlways).
    static HookResponse permissionDecision(PermissionBehavior behavior);

    // Allow, and remember: the suggestions go back unchanged as "updatedPermissions"; without them, a
    // rule that always allows the tool.
    static HookResponse permissionDecisionAlways(const std::optional<std::vector<AnyCodable>>& permissionSuggestions,
                                                 const std::string& toolName);
};

}  // namespace kestrine
