#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/AnyCodable.h"

namespace kestrine {

// The body of any hook event Claude Code posts. Keys not listed are ignored; a listed key whose value
// is JSON null counts as absent; a listed key with a value of another type fails the whole body.
struct HookInput {
    std::string sessionId;
    std::string cwd;
    std::optional<std::string> toolName;
    std::optional<std::map<std::string, AnyCodable>> toolInput;
    std::optional<std::string> transcriptPath;
    std::optional<std::string> hookEventName;
    std::optional<std::string> notificationType;
    std::optional<std::string> notificationMessage;
    std::optional<std::string> permissionMode;
    std::optional<std::string> title;
    std::optional<std::string> message;
    std::optional<std::string> question;
    std::optional<std::string> error;
    std::optional<std::string> toolResult;
    std::optional<std::string> lastAssistantMessage;
    std::optional<std::vector<AnyCodable>> permissionSuggestions;

    // Decodes UTF-8 JSON bytes. Absent on failure, with the reason in `error`.
    static std::optional<HookInput> decode(std::string_view body, std::string* error = nullptr);
};

}  // namespace kestrine
