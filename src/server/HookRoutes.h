#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/models/HookInput.h"
#include "core/transcript/TranscriptIndex.h"
#include "core/util/BatchingMainQueue.h"
#include "core/util/Clock.h"
#include "core/util/MainQueue.h"
#include "server/HookHandler.h"

namespace kestrine {

class RequestStore;
class HookRules;
class AgentLookup;
class SessionLanes;

// Carries each hook to its rule. Runs on the server's thread, which only decodes and answers: a route
// whose answer does not depend on the store answers at once, and the rest of its work (reading the
// transcript where the event's rule uses it, then one call to the HookRules on the main queue) runs
// in the session's lane, in the order the session's hooks came. Knows nothing about sockets: the
// connection hands it a body and a way to answer.
class HookRoutes final : public HookHandler {
public:
    using TranscriptReader = std::function<TranscriptSummary(const std::string& path)>;

    // Without a reader, transcripts are read through an index of their own.
    HookRoutes(RequestStore& store, MainQueue& mainQueue, const Clock& clock,
               TranscriptReader readTranscript = {});
    ~HookRoutes() override;

    static std::optional<Route> find(std::string_view method, std::string_view path);
    // Hook routes and the panel toggle answer only senders that carry the per-user token; the health
    // check answers anyone.
    static bool requiresToken(Route route) { return route != Route::health; }
    // Hooks come from an agent; the panel requests from our own command line or a second copy.
    static bool comesFromAgent(Route route) {
        return requiresToken(route) && route != Route::panelToggle && route != Route::panelShow;
    }

    void begin(Route route) const override;
    void handle(Route route, std::string body, Exchange exchange) const override;
    // Whether work handed to a session's lane has yet to finish.
    bool hasWorkInFlight() const;

private:
    std::optional<HookInput> decodeInput(const std::string& body, const char* label) const;
    // Whether `work` reads the transcript (it then always runs on a worker thread).
    enum class Reads { transcript, nothing };
    // Runs `work` in the session's lane, after telling the store where the session's agent runs
    // when the exchange can say. `answer`, when given, is sent at once, or from the lane once the
    // agent was found when finding it still has to search (the peer must still be there). Work that
    // neither reads nor searches runs at once when the session has nothing queued.
    void inLane(const std::string& sessionId, const Exchange& exchange, std::optional<Reply> answer,
                Reads reads, std::function<void()> work) const;
    TranscriptSummary readTranscript(const HookInput& input) const;
    // Hands `rule` the hook rules on the main thread.
    template <typename Rule>
    void apply(Rule rule) const;
    void permissionRequest(const std::string& body, Exchange exchange) const;
    void notification(const std::string& body, Exchange exchange) const;
    void stop(const std::string& body, Exchange exchange) const;
    void postToolUseFailure(const std::string& body, Exchange exchange) const;
    void sessionEnd(const std::string& body, Exchange exchange) const;
    void preToolUse(const std::string& body, Exchange exchange) const;
    void panelToggle(Exchange exchange) const;
    void panelShow(Exchange exchange) const;

    RequestStore& store_;
    // Shared with the main-thread steps, which may run after the routes have gone.
    const std::shared_ptr<HookRules> rules_;
    // Every store step goes through here, so that a burst of hooks wakes the main thread once.
    mutable BatchingMainQueue mainQueue_;
    const Clock& clock_;
    const TranscriptReader readTranscript_;
    // Last: its threads stop before what their work uses goes.
    const std::unique_ptr<SessionLanes> lanes_;
};

}  // namespace kestrine
