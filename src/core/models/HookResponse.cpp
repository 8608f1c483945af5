/*
 * Builds the JSON answers to a permission request by joining fixed text around one variable part.
 * Parts that come from outside are serialised by the JSON library first, so quotes and control
 * characters in them cannot break the surrounding object.
 */
#include "core/models/HookResponse.h"

#include "core/util/Log.h"

namespace kestrine {
namespace {

// This pair holds the quotes around the behavior, so the word goes in bare. The other pairs have
// none at the join: there dump() writes the complete JSON value.
constexpr const char* decisionPrefix =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":")";
constexpr const char* decisionSuffix = R"("}}})";
constexpr const char* denialPrefix =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"deny","message":)";
constexpr const char* denialSuffix = "}}}";
constexpr const char* alwaysPrefix =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow","updatedPermissions":)";
constexpr const char* alwaysSuffix = "}}}";
constexpr const char* fallbackPrefix =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow","updatedPermissions":[{"type":"toolAlwaysAllow","tool":)";
constexpr const char* fallbackSuffix = "}]}}}";

constexpr const char* withInputPrefix =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow","updatedInput":)";
constexpr const char* withInputSuffix = "}}}";

}  // namespace

HookResponse HookResponse::permissionDecision(PermissionBehavior behavior) {
    return HookResponse{std::string(decisionPrefix) + text(behavior) + decisionSuffix};
}

HookResponse HookResponse::permissionDenial(const std::string& message) {
    // dump() adds the quotes and escapes: say "no" becomes "say \"no\"". The replace handler swaps
    // invalid UTF-8 for U+FFFD, where the default would throw.
    const std::string quoted =
        nlohmann::json(message).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return HookResponse{std::string(denialPrefix) + quoted + denialSuffix};
}

HookResponse HookResponse::permissionDecisionWithInput(const nlohmann::json& updatedInput) {
    const std::string input = updatedInput.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return HookResponse{std::string(withInputPrefix) + input + withInputSuffix};
}

// Sends the given suggestions back as the updated permissions. When they are absent, empty or
// cannot be serialised, it allows the tool by name instead.
HookResponse HookResponse::permissionDecisionAlways(
    const std::optional<std::vector<AnyCodable>>& permissionSuggestions, const std::string& toolName) {
    if (permissionSuggestions && !permissionSuggestions->empty()) {
        nlohmann::json array = nlohmann::json::array();
        for (const auto& suggestion : *permissionSuggestions)
            array.push_back(suggestion.value());
        // This dump() uses the strict default, so invalid UTF-8 throws and leads to the fallback
        // rather than to altered permissions.
        try {
            return HookResponse{std::string(alwaysPrefix) + array.dump() + alwaysSuffix};
        } catch (const nlohmann::json::exception&) {
            Log::line("[HookResponse] WARNING: permissionSuggestions serialization failed, falling back");
        }
    }
    const std::string quotedTool =
        nlohmann::json(toolName).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return HookResponse{std::string(fallbackPrefix) + quotedTool + fallbackSuffix};
}

}  // namespace kestrine
