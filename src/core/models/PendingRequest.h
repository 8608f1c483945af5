#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/models/AnyCodable.h"
#include "core/models/HookResponse.h"
#include "core/models/PermissionBehavior.h"
#include "core/util/Clock.h"

namespace kestrine {

// A permission request whose HTTP exchange is held open until it is answered, exactly once.
class PendingRequest {
public:
    using Continuation = std::function<void(const HookResponse&)>;

    PendingRequest(std::string id, std::string sessionId, std::string cwd, std::string toolName,
                   std::map<std::string, AnyCodable> toolInput, std::string transcriptPath,
                   std::optional<std::vector<AnyCodable>> permissionSuggestions, TimePoint createdAt,
                   Continuation continuation);

    const std::string id;
    const std::string sessionId;
    const std::string cwd;
    const std::string toolName;
    const std::map<std::string, AnyCodable> toolInput;
    const std::string transcriptPath;
    const std::optional<std::vector<AnyCodable>> permissionSuggestions;
    const TimePoint createdAt;

    bool hasResponded() const { return hasResponded_; }

    // Sends the decision to the waiting hook; a second answer is ignored. Main thread only.
    void respond(PermissionBehavior behavior);
    // Denies with a message for the agent (the user's feedback on a plan, say); answers once, like
    // respond. Main thread only.
    void respondDenying(const std::string& message);
    // Allows with the tool's input replaced (the question tool's answers); answers once.
    void respondWithInput(const nlohmann::json& updatedInput);

private:
    void send(const HookResponse& answer);

    Continuation continuation_;
    bool hasResponded_ = false;
};

}  // namespace kestrine
