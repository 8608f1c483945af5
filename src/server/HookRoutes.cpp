#include "server/HookRoutes.h"

#include <memory>

#include "core/models/NotificationEntry.h"
#include "core/models/PendingRequest.h"
#include "core/store/RequestStore.h"
#include "core/transcript/TranscriptProbes.h"
#include "core/util/Log.h"
#include "core/util/SessionLanes.h"
#include "core/util/Utf8.h"
#include "core/util/Uuid.h"
#include "server/AgentLookup.h"

namespace kestrine {
namespace {

const HookRoutes::Reply emptyOk{200, "", ""};
const HookRoutes::Reply serverError{500, "", ""};

}  // namespace

HookRoutes::HookRoutes(RequestStore& store, MainQueue& mainQueue, const Clock& clock,
                       TranscriptReader readTranscript)
    : store_(store),
      target_(mainQueue),
      mainQueue_(mainQueue),
      clock_(clock),
      readTranscript_(readTranscript ? std::move(readTranscript)
                                     : [index = std::make_shared<TranscriptIndex>()](
                                           const std::string& path) { return index->summary(path); }),
      promptReads_(std::make_shared<std::unordered_set<std::string>>()),
      lanes_(std::make_shared<SessionLanes>()) {}

// The main thread may still hold the lanes for a moment: their work, which uses the routes, stops here.
HookRoutes::~HookRoutes() {
    lanes_->close();
}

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

void HookRoutes::begin(Route route) const {
    if (route == Route::permissionRequest)
        Log::line("[HookServer] Received permission request");
}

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
            return exchange.reply({200, "application/json", R"({"status":"ok"})"});
    }
}

std::optional<HookInput> HookRoutes::decodeInput(const std::string& body, const char* label) const {
    Log::line(std::string("[HookServer] ") + label + " raw body: " + Utf8::sanitized(body));
    return HookInput::decode(body);
}

bool HookRoutes::hasWorkInFlight() const {
    return lanes_->busy();
}

void HookRoutes::inLane(const std::string& sessionId, const Exchange& exchange, std::optional<Reply> answer,
                        Reads reads, std::function<void()> work) const {
    std::shared_ptr<AgentLookup> agent = exchange.agent;
    const bool searches = agent && !agent->done();
    const bool answerNow = answer && !searches;
    std::function<void()> answerLater;
    if (answer && !answerNow)
        answerLater = [reply = exchange.reply, answer = *answer] { reply(answer); };
    // Queued before the answer goes: whoever got the answer finds the work already under way.
    auto task = [this, sessionId, agent = std::move(agent), answerLater = std::move(answerLater),
                 work = std::move(work)] {
        try {
            if (agent && !sessionId.empty()) {
                if (const std::optional<AgentIdentity>& identity = agent->get()) {
                    RequestStore& store = store_;
                    mainQueue_.post(
                        [&store, sessionId, identity = *identity] { store.noteAgent(sessionId, identity); });
                }
            }
        } catch (const std::exception& error) {
            // Where the agent runs only helps to reach it later: the hook's own work goes on.
            Log::line(std::string("[HookServer] Could not note where the agent runs: ") + error.what());
        }
        if (answerLater)
            answerLater();
        work();
    };
    if (reads == Reads::nothing && !searches) {
        lanes_->runInOrder(sessionId, std::move(task));
    } else {
        lanes_->run(sessionId, std::move(task));
    }
    if (answerNow)
        exchange.reply(*answer);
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
    PendingRequest::Continuation continuation = [reply](const HookResponse& response) {
        reply({200, "application/json", response.json});
    };
    const std::string sessionId = input->sessionId;
    inLane(sessionId, exchange, std::nullopt, Reads::transcript,
           [this, reply, input = std::move(*input), continuation = std::move(continuation)]() mutable {
               const std::string path = input.transcriptPath.value_or("");
               auto lastPrompt = readTranscript_(path).lastUserPrompt;
               RequestStore& store = store_;
               const Clock& clock = clock_;
               try {
                   mainQueue_.post([&store, &clock, input = std::move(input), path,
                                    lastPrompt = std::move(lastPrompt),
                                    continuation = std::move(continuation)]() mutable {
                       store.trackSession(input.sessionId, input.cwd, lastPrompt);
                       auto request = std::make_shared<PendingRequest>(
                           Uuid::random(), input.sessionId, input.cwd, input.toolName.value_or("Unknown"),
                           input.toolInput.value_or(std::map<std::string, AnyCodable>{}), path,
                           std::move(input.permissionSuggestions), clock.now(), std::move(continuation));
                       store.addRequest(std::move(request));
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

    const std::string receivedType = input->notificationType.value_or("unknown");
    if (receivedType != "permission_prompt" && receivedType != "idle_prompt" &&
        receivedType != "elicitation_dialog") {
        return inLane(input->sessionId, exchange, emptyOk, Reads::nothing, [] {});
    }
    std::string message;
    if (input->notificationMessage) {
        message = *input->notificationMessage;
    } else if (input->message) {
        message = *input->message;
    } else if (input->question) {
        message = *input->question;
    }
    message = TranscriptProbes::filterGenericMessage(message);
    std::string title = TranscriptProbes::filterGenericMessage(input->title.value_or(""));

    const std::string sessionId = input->sessionId;
    inLane(sessionId, exchange, emptyOk, receivedType == "idle_prompt" ? Reads::transcript : Reads::nothing,
           [this, input = std::move(*input), receivedType, message = std::move(message),
            title = std::move(title)]() mutable {
               const std::string path = input.transcriptPath.value_or("");
               std::string type = receivedType;
               if (type == "idle_prompt") {
                   const TranscriptSummary transcript = readTranscript_(path);
                   if (!transcript.pendingQuestion) {
                       if (message.empty())
                           message = transcript.lastAssistantMessage;
                       type = "stop";
                   }
               }
               // A permission prompt accompanies a request of the session; it leaves the session's other
               // entries.
               postEntry(
                   {Uuid::random(), input.sessionId, input.cwd, type, message, title, path, clock_.now()},
                   receivedType != "permission_prompt");
           });
}

void HookRoutes::postEntry(NotificationEntry entry, bool clearSession) const {
    RequestStore& store = store_;
    mainQueue_.post([&store, clearSession, entry = std::move(entry)]() mutable {
        if (clearSession)
            store.removeNotifications(entry.sessionId);
        store.addNotification(std::move(entry));
    });
}

void HookRoutes::stop(const std::string& body, Exchange exchange) const {
    auto input = decodeInput(body, "Stop");
    if (!input)
        return exchange.reply(serverError);
    const std::string sessionId = input->sessionId;
    inLane(sessionId, exchange, emptyOk, Reads::transcript, [this, input = std::move(*input)] {
        const std::string path = input.transcriptPath.value_or("");
        const bool pendingQuestion = readTranscript_(path).pendingQuestion;
        // The turn is over: whatever the session still asks was answered in its terminal, where a
        // late answer from here would be ignored. Its requests leave the panel at once.
        RequestStore& store = store_;
        mainQueue_.post([&store, sessionId = input.sessionId] { store.denyStaleRequests(sessionId); });
        postEntry({Uuid::random(), input.sessionId, input.cwd, pendingQuestion ? "idle_prompt" : "stop",
                   input.lastAssistantMessage.value_or(""), "", path, clock_.now()},
                  true);
    });
}

void HookRoutes::postToolUseFailure(const std::string& body, Exchange exchange) const {
    auto input = decodeInput(body, "PostToolUseFailure");
    if (!input)
        return exchange.reply(serverError);
    const std::string errorText = input->error ? *input->error : input->toolResult.value_or("Unknown error");
    const std::string message = "**" + input->toolName.value_or("Unknown") + "** failed:\n\n" + errorText;
    // The session is cleared even when tool errors are switched off and the store drops the entry.
    NotificationEntry entry{Uuid::random(),
                            input->sessionId,
                            input->cwd,
                            "tool_error",
                            message,
                            "",
                            input->transcriptPath.value_or(""),
                            clock_.now()};
    inLane(input->sessionId, exchange, emptyOk, Reads::nothing,
           [this, entry = std::move(entry)]() mutable { postEntry(std::move(entry), true); });
}

void HookRoutes::sessionEnd(const std::string& body, Exchange exchange) const {
    auto input = decodeInput(body, "SessionEnd");
    if (!input)
        return exchange.reply(serverError);
    RequestStore& store = store_;
    inLane(input->sessionId, {exchange.reply, nullptr}, emptyOk, Reads::nothing,
           [this, &store, sessionId = input->sessionId] {
               mainQueue_.post([&store, sessionId] {
                   store.removeNonPassiveNotifications(sessionId);
                   store.denyStaleRequests(sessionId);
                   store.removeSession(sessionId);
               });
           });
}

void HookRoutes::preToolUse(const std::string& body, Exchange exchange) const {
    auto input = decodeInput(body, "PreToolUse");
    if (!input)
        return exchange.reply(serverError);
    const std::string sessionId = input->sessionId;
    // The most frequent hook: the transcript is read only while the store has no prompt for the
    // session, which only the main thread can tell; it then hands the read back to the lane.
    inLane(sessionId, exchange, emptyOk, Reads::nothing, [this, input = std::move(*input)]() mutable {
        RequestStore& store = store_;
        MainQueue& mainQueue = target_;
        mainQueue_.post([&store, &mainQueue, lanes = std::weak_ptr<SessionLanes>(lanes_),
                         read = readTranscript_, reading = promptReads_,
                         sessionId = std::move(input.sessionId), cwd = std::move(input.cwd),
                         path = input.transcriptPath.value_or("")] {
            store.removeNotifications(sessionId);
            store.trackSession(sessionId, cwd, std::nullopt);
            const auto stillLanes = lanes.lock();
            // One read at a time per session: a read already queued sees what this hook would.
            if (!stillLanes || !store.needsPrompt(sessionId) || path.empty() ||
                !reading->insert(sessionId).second)
                return;
            stillLanes->run(sessionId, [&store, &mainQueue, read, reading, sessionId, cwd, path] {
                auto prompt = read(path).lastUserPrompt;
                mainQueue.post([&store, reading, sessionId, cwd, prompt = std::move(prompt)]() mutable {
                    reading->erase(sessionId);
                    // Only for a session that is still there and still has no prompt.
                    if (prompt && store.sessions().count(sessionId) > 0 && store.needsPrompt(sessionId))
                        store.trackSession(sessionId, cwd, std::move(prompt));
                });
            });
        });
    });
}

void HookRoutes::panelToggle(Exchange exchange) const {
    RequestStore& store = store_;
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
    exchange.reply(emptyOk);
}

}  // namespace kestrine
