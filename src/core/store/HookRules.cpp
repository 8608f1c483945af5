#include "core/store/HookRules.h"

#include <map>
#include <memory>
#include <string>

#include "core/models/NotificationEntry.h"
#include "core/store/RequestStore.h"
#include "core/transcript/TranscriptProbes.h"
#include "core/util/Uuid.h"

namespace kestrine {
namespace {

std::string notificationType(const HookInput& input) {
    return input.notificationType.value_or("unknown");
}

// What the notification says, from the first field Claude Code filled in; its generic phrases say
// nothing the entry's type does not.
std::string notificationMessage(const HookInput& input) {
    std::string message;
    if (input.notificationMessage) {
        message = *input.notificationMessage;
    } else if (input.message) {
        message = *input.message;
    } else if (input.question) {
        message = *input.question;
    }
    return TranscriptProbes::filterGenericMessage(message);
}

}  // namespace

bool HookRules::showsNotification(const HookInput& notification) {
    const std::string type = notificationType(notification);
    return type == "permission_prompt" || type == "idle_prompt" || type == "elicitation_dialog";
}

bool HookRules::notificationReadsTranscript(const HookInput& notification) {
    return notificationType(notification) == "idle_prompt";
}

void HookRules::permissionRequest(HookInput input, const TranscriptSummary& transcript, TimePoint now,
                                  PendingRequest::Continuation continuation) {
    // The request's prompt is the newest one: it replaces what the session showed before.
    store_.trackSession(input.sessionId, input.cwd, transcript.lastUserPrompt);
    store_.addRequest(std::make_shared<PendingRequest>(
        Uuid::random(), input.sessionId, input.cwd, input.toolName.value_or("Unknown"),
        std::move(input.toolInput).value_or(std::map<std::string, AnyCodable>{}),
        input.transcriptPath.value_or(""), std::move(input.permissionSuggestions), now,
        std::move(continuation)));
}

void HookRules::notification(const HookInput& input, const TranscriptSummary& transcript, TimePoint now) {
    if (!showsNotification(input))
        return;
    const std::string received = notificationType(input);
    std::string type = received;
    std::string message = notificationMessage(input);
    // Idle with no question open: the agent finished its turn, and the entry says what it answered.
    if (received == "idle_prompt" && !transcript.pendingQuestion) {
        if (message.empty())
            message = transcript.lastAssistantMessage;
        type = "stop";
    }
    // A permission prompt accompanies a request of the session; it leaves the session's other entries.
    if (received != "permission_prompt")
        store_.removeNotifications(input.sessionId);
    store_.addNotification({Uuid::random(), input.sessionId, input.cwd, type, std::move(message),
                            TranscriptProbes::filterGenericMessage(input.title.value_or("")),
                            input.transcriptPath.value_or(""), now});
}

void HookRules::stop(const HookInput& input, const TranscriptSummary& transcript, TimePoint now) {
    // The turn is over: whatever the session still asks was answered in its terminal, where a late
    // answer from here would be ignored. Its requests leave the panel at once.
    store_.denyStaleRequests(input.sessionId);
    store_.removeNotifications(input.sessionId);
    store_.addNotification(
        {Uuid::random(), input.sessionId, input.cwd, transcript.pendingQuestion ? "idle_prompt" : "stop",
         input.lastAssistantMessage.value_or(""), "", input.transcriptPath.value_or(""), now});
}

void HookRules::postToolUseFailure(const HookInput& input, TimePoint now) {
    const std::string errorText = input.error ? *input.error : input.toolResult.value_or("Unknown error");
    // The session is cleared even when tool errors are switched off and the store drops the entry.
    store_.removeNotifications(input.sessionId);
    store_.addNotification({Uuid::random(), input.sessionId, input.cwd, "tool_error",
                            "**" + input.toolName.value_or("Unknown") + "** failed:\n\n" + errorText, "",
                            input.transcriptPath.value_or(""), now});
}

void HookRules::sessionEnd(const HookInput& input) {
    // What the session reported on its way out stays; what waited for the user has nobody to answer.
    store_.removeNonPassiveNotifications(input.sessionId);
    store_.denyStaleRequests(input.sessionId);
    store_.removeSession(input.sessionId);
}

void HookRules::preToolUse(const HookInput& input, const TranscriptSummary& transcript) {
    // The agent works on: whatever it waited for was answered.
    store_.removeNotifications(input.sessionId);
    // The prompt is filled in once known; only a permission request brings a newer one.
    std::optional<std::string> prompt;
    if (store_.needsPrompt(input.sessionId))
        prompt = transcript.lastUserPrompt;
    store_.trackSession(input.sessionId, input.cwd, std::move(prompt));
}

}  // namespace kestrine
