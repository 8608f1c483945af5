#pragma once

#include "core/models/HookInput.h"
#include "core/models/PendingRequest.h"
#include "core/transcript/TranscriptIndex.h"
#include "core/util/Clock.h"

namespace kestrine {

class RequestStore;

// What each of Claude Code's hook events does to the request store: the entry it shows, what it
// clears, which requests it retires, which session it tracks and with which prompt. Runs on the main
// thread, like the store. The server decodes a hook, reads the session's transcript first where the
// event's rule uses it, and hands both here in one call; `now` is when the hook was dealt with.
class HookRules {
public:
    explicit HookRules(RequestStore& store) : store_(store) {}

    // Whether a notification of this type is for the panel at all; the others are only answered.
    static bool showsNotification(const HookInput& notification);
    // Whether the notification's rule uses the transcript (an idle prompt: is a question still open?).
    static bool notificationReadsTranscript(const HookInput& notification);

    // Holds the request for the panel until it is answered through `continuation`, exactly once.
    void permissionRequest(HookInput input, const TranscriptSummary& transcript, TimePoint now,
                           PendingRequest::Continuation continuation);
    // `transcript` is read only when notificationReadsTranscript says so, and is empty otherwise.
    void notification(const HookInput& input, const TranscriptSummary& transcript, TimePoint now);
    void stop(const HookInput& input, const TranscriptSummary& transcript, TimePoint now);
    void postToolUseFailure(const HookInput& input, TimePoint now);
    void sessionEnd(const HookInput& input);
    // `transcript` is read whenever the hook names one: with the transcript index, a read of a file
    // that did not change is a look at its size, so the lane need not ask the store first.
    void preToolUse(const HookInput& input, const TranscriptSummary& transcript);

private:
    RequestStore& store_;
};

}  // namespace kestrine
