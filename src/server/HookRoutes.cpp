/*
 * Maps a request's method and path to a route, and turns the body into one step on the hook rules.
 * handle() passes each hook to its route method, which decodes the body, answers 500 if that
 * fails, and otherwise gives the rest to inLane(). The lane notes the agent, reads the transcript
 * where the rule wants it, and posts the rule to the main queue through apply(). A permission
 * request is answered by that rule's continuation, the other hooks by a fixed 200 that waits for
 * no rule. The panel routes skip the lanes and post straight to the main queue.
 */
#include "server/HookRoutes.h"

#include <memory>

#include "core/models/PendingRequest.h"
#include "core/store/HookRules.h"
#include "core/store/RequestStore.h"
#include "core/util/Log.h"
#include "core/util/SessionLanes.h"
#include "core/util/Utf8.h"
#include "server/AgentLookup.h"

namespace kestrine {
namespace {

const HookRoutes::Reply emptyOk{200, "", ""};
// Answers a body that does not decode, and a permission request that could not be posted to the
// main queue.
const HookRoutes::Reply serverError{500, "", ""};

}  // namespace

// The store and the clock are kept by reference and must outlive the routes; posted steps use the
// store as well, so it must also outlive those. The default reader holds its index in a shared
// pointer, so copies of the function share one index.
HookRoutes::HookRoutes(RequestStore& store, MainQueue& mainQueue, const Clock& clock,
                       TranscriptReader readTranscript)
    : store_(store),
      rules_(std::make_shared<HookRules>(store)),
      mainQueue_(mainQueue),
      clock_(clock),
      readTranscript_(readTranscript ? std::move(readTranscript)
                                     : [index = std::make_shared<TranscriptIndex>()](
                                           const std::string& path) { return index->summary(path); }),
      lanes_(std::make_unique<SessionLanes>()) {}

// Defined here because SessionLanes is only declared in the header, and destroying the unique_ptr
// needs the complete type.
HookRoutes::~HookRoutes() = default;

// Method and path are compared whole and case-sensitively: "/hooks/stop/" finds nothing. A known
// path under the wrong method, such as GET "/hooks/stop", gives the same nullopt as an unknown
// path, so the caller cannot tell the two apart.
std::optional<HookRoutes::Route> HookRoutes::find(std::string_view method, std::string_view path) {
    if (method == "GET") {
        if (path == "/health")
            return Route::health;
        return std::nullopt;
    }
    if (method != "POST")
        return std::nullopt;
    if (path == "/hooks/permission-request")
        return Route::permissionRequest;
    if (path == "/hooks/notification")
        return Route::notification;
    if (path == "/hooks/stop")
        return Route::stop;
    if (path == "/hooks/post-tool-use-failure")
        return Route::postToolUseFailure;
    if (path == "/hooks/session-end")
        return Route::sessionEnd;
    if (path == "/hooks/pre-tool-use")
        return Route::preToolUse;
    if (path == "/panel/toggle")
        return Route::panelToggle;
    if (path == "/panel/show")
        return Route::panelShow;
    return std::nullopt;
}

// Logged at the head, so the line appears even if the body never arrives in full.
void HookRoutes::begin(Route route) const {
    if (route == Route::permissionRequest)
        Log::line("[HookServer] Received permission request");
}

// The body lives only until this returns, so a route that leaves work behind must move the decoded
// input into it rather than refer to the body.
void HookRoutes::handle(Route route, std::string body, Exchange exchange) const {
    switch (route) {
        case Route::permissionRequest:
            return permissionRequest(body, std::move(exchange));
        case Route::notification:
            return notification(body, std::move(exchange));
        case Route::stop:
            return stop(body, std::move(exchange));
        case Route::postToolUseFailure:
            return postToolUseFailure(body, std::move(exchange));
        case Route::sessionEnd:
            return sessionEnd(body, std::move(exchange));
        case Route::preToolUse:
            return preToolUse(body, std::move(exchange));
        case Route::panelToggle:
            return panelToggle(std::move(exchange));
        case Route::panelShow:
            return panelShow(std::move(exchange));
        case Route::health:
            // Needs neither the lanes nor the main queue, so it answers even while the main thread
            // is busy.
            return exchange.reply({200, "application/json", R"({"status":"ok"})"});
    }
}

// Logs before decoding, so that a body that fails to decode can still be read in the log.
std::optional<HookInput> HookRoutes::decodeInput(const std::string& body, const char* label) const {
    Log::line(std::string("[HookServer] ") + label + " raw body: " + Utf8::sanitized(body));
    return HookInput::decode(body);
}

// Covers lane work only: a rule that has been posted may still be waiting for the main thread when
// this returns false.
bool HookRoutes::hasWorkInFlight() const {
    return lanes_->busy();
}

// There are three ways to answer. With an answer and no search left, it goes from here, after
// queuing. With an answer and a lookup not yet done, as for the first hook on a connection, the
// lane sends it after the lookup. Without one, as for a permission request, `work` has to see to
// the reply.
void HookRoutes::inLane(const std::string& sessionId, const Exchange& exchange, std::optional<Reply> answer,
                        Reads reads, std::function<void()> work) const {
    std::shared_ptr<AgentLookup> agent = exchange.agent;
    const bool searches = agent && !agent->done();
    const bool answerNow = answer && !searches;
    // Stays empty when there is no answer or it goes out at once; the task tests for that before
    // calling it.
    std::function<void()> answerLater;
    if (answer && !answerNow)
        answerLater = [reply = exchange.reply, answer = *answer] { reply(answer); };
    // Queued before the answer goes: whoever got the answer finds the work already under way.
    auto task = [this, sessionId, agent = std::move(agent), answerLater = std::move(answerLater),
                 work = std::move(work)] {
        try {
            if (agent && !sessionId.empty()) {
                if (const std::optional<AgentIdentity>& identity = agent->get()) {
                    // The posted step captures the store and not `this`, because it may run after
                    // the routes have gone.
                    RequestStore& store = store_;
                    mainQueue_.post(
                        [&store, sessionId, identity = *identity] { store.noteAgent(sessionId, identity); });
                }
            }
        } catch (const std::exception& error) {
            // Where the agent runs only helps to reach it later: the hook's own work goes on.
            Log::line(std::string("[HookServer] Could not note where the agent runs: ") + error.what());
        }
        // After the lookup, which needs the peer still connected, but before the work, so that the
        // sender does not wait for a transcript to be read.
        if (answerLater)
            answerLater();
        work();
    };
    // Only a task that can block neither on a file nor on a search may run on the calling thread,
    // which is the server's. A failure hook whose agent is already known qualifies; a stop hook
    // reads the transcript and does not.
    if (reads == Reads::nothing && !searches) {
        lanes_->runInOrder(sessionId, std::move(task));
    } else {
        lanes_->run(sessionId, std::move(task));
    }
    if (answerNow)
        exchange.reply(*answer);
}

// The reader is called even when the hook names no transcript, so a custom reader has to cope with
// that too.
TranscriptSummary HookRoutes::readTranscript(const HookInput& input) const {
    return readTranscript_(input.transcriptPath.value_or(""));
}

// The step shares ownership of the rules and so can outlive the routes. It is mutable so that a
// rule can move its captures out, which is fine because it runs once.
template <typename Rule>
void HookRoutes::apply(Rule rule) const {
    mainQueue_.post([rules = rules_, rule = std::move(rule)]() mutable { rule(*rules); });
}

void HookRoutes::permissionRequest(const std::string& body, Exchange exchange) const {
    auto input = HookInput::decode(body);
    if (!input)
        return exchange.reply(serverError);
    Log::line("[HookServer] Decoded: tool=" + input->toolName.value_or("nil") +
              ", session=" + input->sessionId);
    Log::line("[HookServer] PermissionRequest raw body: " + Utf8::sanitized(body));

    // The answer travels back through this one-shot continuation, which the store calls exactly once.
    auto reply = exchange.reply;
    // Shares `reply` with the catch below. A single answer therefore depends on apply() throwing
    // only when the step was not queued.
    PendingRequest::Continuation continuation = [reply](const HookResponse& response) {
        reply({200, "application/json", response.json});
    };
    // Copied first, because `input` is moved into the lambda within the same call that takes the
    // id. The other hooks do likewise.
    const std::string sessionId = input->sessionId;
    inLane(sessionId, exchange, std::nullopt, Reads::transcript,
           [this, reply, input = std::move(*input), continuation = std::move(continuation)]() mutable {
               TranscriptSummary transcript = readTranscript(input);
               try {
                   // The time is taken when the step is posted, so a busy main thread does not
                   // make the request look newer than it is.
                   apply([input = std::move(input), transcript = std::move(transcript), now = clock_.now(),
                          continuation = std::move(continuation)](HookRules& rules) mutable {
                       rules.permissionRequest(std::move(input), transcript, now, std::move(continuation));
                   });
               } catch (...) {
                   // Never reaching the store, the request would hold its agent until the agent gives up.
                   reply(serverError);
                   throw;
               }
           });
}

void HookRoutes::notification(const std::string& body, Exchange exchange) const {
    auto input = decodeInput(body, "Notification");
    if (!input)
        return exchange.reply(serverError);
    // A notification that is not shown still passes through the lane with empty work, so that the
    // agent's place gets noted.
    if (!HookRules::showsNotification(*input))
        return inLane(input->sessionId, exchange, emptyOk, Reads::nothing, [] {});
    // Settled before `input` is moved away, since it chooses both the kind of lane run and whether
    // the work reads.
    const bool reads = HookRules::notificationReadsTranscript(*input);
    const std::string sessionId = input->sessionId;
    inLane(sessionId, exchange, emptyOk, reads ? Reads::transcript : Reads::nothing,
           [this, reads, input = std::move(*input)]() mutable {
               TranscriptSummary transcript = reads ? readTranscript(input) : TranscriptSummary{};
               apply([input = std::move(input), transcript = std::move(transcript),
                      now = clock_.now()](HookRules& rules) { rules.notification(input, transcript, now); });
           });
}

void HookRoutes::stop(const std::string& body, Exchange exchange) const {
    auto input = decodeInput(body, "Stop");
    if (!input)
        return exchange.reply(serverError);
    const std::string sessionId = input->sessionId;
    inLane(sessionId, exchange, emptyOk, Reads::transcript, [this, input = std::move(*input)]() mutable {
        TranscriptSummary transcript = readTranscript(input);
        apply([input = std::move(input), transcript = std::move(transcript),
               now = clock_.now()](HookRules& rules) { rules.stop(input, transcript, now); });
    });
}

void HookRoutes::postToolUseFailure(const std::string& body, Exchange exchange) const {
    auto input = decodeInput(body, "PostToolUseFailure");
    if (!input)
        return exchange.reply(serverError);
    const std::string sessionId = input->sessionId;
    inLane(sessionId, exchange, emptyOk, Reads::nothing, [this, input = std::move(*input)]() mutable {
        apply([input = std::move(input), now = clock_.now()](HookRules& rules) {
            rules.postToolUseFailure(input, now);
        });
    });
}

void HookRoutes::sessionEnd(const std::string& body, Exchange exchange) const {
    auto input = decodeInput(body, "SessionEnd");
    if (!input)
        return exchange.reply(serverError);
    const std::string sessionId = input->sessionId;
    // Passes no agent, so nothing is searched or noted for a session that is ending. It still
    // takes the lane, so that it comes after the session's earlier hooks.
    inLane(sessionId, {exchange.reply, nullptr}, emptyOk, Reads::nothing,
           [this, input = std::move(*input)]() mutable {
               apply([input = std::move(input)](HookRules& rules) { rules.sessionEnd(input); });
           });
}

void HookRoutes::preToolUse(const std::string& body, Exchange exchange) const {
    auto input = decodeInput(body, "PreToolUse");
    if (!input)
        return exchange.reply(serverError);
    // The most frequent hook. Its transcript is read in the lane whenever the hook names one: through
    // the index, a transcript read before costs a look at the file and whatever was appended since,
    // which the next read would fold in anyway. Whether the session still needs its prompt is the
    // store's to tell, in the same one step on the main thread.
    const bool reads = !input->transcriptPath.value_or("").empty();
    const std::string sessionId = input->sessionId;
    inLane(sessionId, exchange, emptyOk, reads ? Reads::transcript : Reads::nothing,
           [this, reads, input = std::move(*input)]() mutable {
               TranscriptSummary transcript = reads ? readTranscript(input) : TranscriptSummary{};
               apply([input = std::move(input), transcript = std::move(transcript)](HookRules& rules) {
                   rules.preToolUse(input, transcript);
               });
           });
}

void HookRoutes::panelToggle(Exchange exchange) const {
    RequestStore& store = store_;
    // The callback is tested on the main thread when the step runs, so one that is unset by then
    // is skipped.
    mainQueue_.post([&store] {
        if (store.onTogglePanel)
            store.onTogglePanel();
    });
    exchange.reply(emptyOk);
}

// A copy started by hand hands over to us: the panel comes up, or to the front when it is open.
void HookRoutes::panelShow(Exchange exchange) const {
    RequestStore& store = store_;
    mainQueue_.post([&store] {
        if (store.onShowPanel)
            store.onShowPanel();
    });
    // Sent once the step is queued: the 200 does not mean that the panel is already showing.
    exchange.reply(emptyOk);
}

}  // namespace kestrine
