/*
 * Turns the user's decision into a HookResponse and hands it to the continuation that waits for
 * it. The three respond methods share one flag, so whichever runs first settles the request and
 * the others return without effect. All of them end in send, which logs the answer and gives up
 * the continuation.
 */
#include "core/models/PendingRequest.h"

#include "core/util/Log.h"

namespace kestrine {

PendingRequest::PendingRequest(std::string id, std::string sessionId, std::string cwd, std::string toolName,
                               std::map<std::string, AnyCodable> toolInput, std::string transcriptPath,
                               std::optional<std::vector<AnyCodable>> permissionSuggestions,
                               TimePoint createdAt, Continuation continuation)
    : id(std::move(id)),
      sessionId(std::move(sessionId)),
      cwd(std::move(cwd)),
      toolName(std::move(toolName)),
      toolInput(std::move(toolInput)),
      transcriptPath(std::move(transcriptPath)),
      permissionSuggestions(std::move(permissionSuggestions)),
      createdAt(createdAt),
      continuation_(std::move(continuation)) {}

void PendingRequest::respond(PermissionBehavior behavior) {
    if (hasResponded_)
        return;
    // Set before sending, so a call that comes back in from the continuation is already ignored.
    hasResponded_ = true;

    HookResponse answer;
    if (behavior == PermissionBehavior::allowAlways) {
        std::string dump = "nil";
        if (permissionSuggestions) {
            nlohmann::json array = nlohmann::json::array();
            for (const auto& suggestion : *permissionSuggestions)
                array.push_back(suggestion.value());
            // With the replace handler, invalid UTF-8 becomes U+FFFD instead of making dump throw.
            // A throw here would leave the request marked as answered with nothing sent.
            dump = array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }
        Log::line("[PendingRequest] Always clicked — permissionSuggestions: " + dump +
                  ", toolName: " + toolName);
        answer = HookResponse::permissionDecisionAlways(permissionSuggestions, toolName);
    } else {
        answer = HookResponse::permissionDecision(behavior);
    }
    send(answer);
}

void PendingRequest::respondDenying(const std::string& message) {
    if (hasResponded_)
        return;
    hasResponded_ = true;
    send(HookResponse::permissionDenial(message));
}

void PendingRequest::respondWithInput(const nlohmann::json& updatedInput) {
    if (hasResponded_)
        return;
    hasResponded_ = true;
    send(HookResponse::permissionDecisionWithInput(updatedInput));
}

void PendingRequest::send(const HookResponse& answer) {
    Log::line("[PendingRequest] Responding with: " + answer.json);

    // One-shot: release the waiting exchange's resources as soon as it has its answer.
    Continuation continuation = std::move(continuation_);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly. The local
    // copy keeps the callable alive during the call and frees its captures when send returns.
    continuation_ = nullptr;
    if (continuation)
        continuation(answer);
}

}  // namespace kestrine
