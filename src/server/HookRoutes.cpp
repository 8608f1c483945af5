#include "server/HookRoutes.h"

#include <memory>

#include "core/models/NotificationEntry.h"
#include "core/models/PendingRequest.h"
#include "core/store/RequestStore.h"
#include "core/transcript/TranscriptProbes.h"
#include "core/util/Log.h"
#include "core/util/Utf8.h"
#include "core/util/Uuid.h"

namespace kestrine {
namespace {

const HookRoutes::Reply emptyOk{200, "", ""};
const HookRoutes::Reply serverError{500, "", ""};

}  // namespace

HookRoutes::HookRoutes(RequestStore& store, MainQueue& mainQueue, const Clock& clock)
    : store_(store), mainQueue_(mainQueue), clock_(clock) {}

std::optional<HookRoutes::Route> HookRoutes::find(std::string_view method, std::string_view path) {
    if (method == "GET") {
        if (path == "/health") return Route::health;
        return std::nullopt;
    }
    if (method != "POST") return std::nullopt;
    if (path == "/hooks/permission-request") return Route::permissionRequest;
    if (path == "/hooks/notification") return Route::notification;
    if (path == "/hooks/stop") return Route::stop;
    if (path == "/hooks/post-tool-use-failure") return Route::postToolUseFailure;
    if (path == "/hooks/session-end") return Route::sessionEnd;
    if (path == "/hooks/pre-tool-use") return Route::preToolUse;
    if (path == "/panel/toggle") return Route::panelToggle;
    return std::nullopt;
}

void HookRoutes::begin(Route route) const {
    if (route == Route::permissionRequest) Log::line("[HookServer] Received permission request");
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
        case Route::health:
            return exchange.reply({200, "application/json", R"({"status":"ok"})"});
    }
}

std::optional<HookInput> HookRoutes::decodeInput(const std::string& body, const char* label) const {
    Log::line(std::string("[HookServer] ") + label + " raw body: " + Utf8::sanitized(body));
    return HookInput::decode(body);
}

void HookRoutes::noteAgent(const std::string& sessionId, const std::optional<AgentIdentity>& agent) const {
    if (!agent || sessionId.empty()) return;
    RequestStore& store = store_;
    mainQueue_.post([&store, sessionId, agent = *agent] { store.noteAgent(sessionId, agent); });
}

void HookRoutes::permissionRequest(const std::string& body, Exchange exchange) const {
    auto input = HookInput::decode(body);
    if (!input) return exchange.reply(serverError);
    noteAgent(input->sessionId, exchange.agent);
    Log::line("[HookServer] Decoded: tool=" + input->toolName.value_or("nil") + ", session=" + input->sessionId);
    Log::line("[HookServer] PermissionRequest raw body: " + Utf8::sanitized(body));

    const std::string path = input->transcriptPath.value_or("");
    auto lastPrompt = TranscriptProbes::lastUserPrompt(path);

    // The answer travels back through this one-shot continuation, which the store calls exactly once.
    auto reply = exchange.reply;
    PendingRequest::Continuation continuation = [reply](const HookResponse& response) {
        reply({200, "application/json", response.json});
    };
    RequestStore& store = store_;
    const Clock& clock = clock_;
    mainQueue_.post([&store, &clock, input = std::move(*input), path, lastPrompt = std::move(lastPrompt),
                     continuation = std::move(continuation)]() mutable {
        store.trackSession(input.sessionId, input.cwd, lastPrompt);
        auto request = std::make_shared<PendingRequest>(
            Uuid::random(), input.sessionId, input.cwd, input.toolName.value_or("Unknown"),
            input.toolInput.value_or(std::map<std::string, AnyCodable>{}), path,
            std::move(input.permissionSuggestions), clock.now(), std::move(continuation));
        store.addRequest(std::move(request));
    });
}

void HookRoutes::notification(const std::string& body, Exchange exchange) const {
    auto input = decodeInput(body, "Notification");
    if (!input) return exchange.reply(serverError);
    noteAgent(input->sessionId, exchange.agent);

    const std::string receivedType = input->notificationType.value_or("unknown");
    if (receivedType != "permission_prompt" && receivedType != "idle_prompt" && receivedType != "elicitation_dialog") {
        return exchange.reply(emptyOk);
    }
    const std::string path = input->transcriptPath.value_or("");
    std::string message;
    if (input->notificationMessage) {
        message = *input->notificationMessage;
    } else if (input->message) {
        message = *input->message;
    } else if (input->question) {
        message = *input->question;
    }
    message = TranscriptProbes::filterGenericMessage(message);
    const std::string title = TranscriptProbes::filterGenericMessage(input->title.value_or(""));

    std::string type = receivedType;
    if (type == "idle_prompt" && !TranscriptProbes::transcriptHasPendingQuestion(path)) {
        if (message.empty()) message = TranscriptProbes::lastAssistantMessage(path);
        type = "stop";
    }
    // A permission prompt accompanies a request of the session; it leaves the session's other entries.
    postEntry({Uuid::random(), input->sessionId, input->cwd, type, message, title, path, clock_.now()},
              receivedType != "permission_prompt");
    exchange.reply(emptyOk);
}

void HookRoutes::postEntry(NotificationEntry entry, bool clearSession) const {
    RequestStore& store = store_;
    mainQueue_.post([&store, clearSession, entry = std::move(entry)]() mutable {
        if (clearSession) store.removeNotifications(entry.sessionId);
        store.addNotification(std::move(entry));
    });
}

void HookRoutes::stop(const std::string& body, Exchange exchange) const {
    auto input = decodeInput(body, "Stop");
    if (!input) return exchange.reply(serverError);
    noteAgent(input->sessionId, exchange.agent);
    const std::string path = input->transcriptPath.value_or("");
    const bool pendingQuestion = TranscriptProbes::transcriptHasPendingQuestion(path);
    postEntry({Uuid::random(), input->sessionId, input->cwd, pendingQuestion ? "idle_prompt" : "stop",
               input->lastAssistantMessage.value_or(""), "", path, clock_.now()},
              true);
    exchange.reply(emptyOk);
}

void HookRoutes::postToolUseFailure(const std::string& body, Exchange exchange) const {
    auto input = decodeInput(body, "PostToolUseFailure");
    if (!input) return exchange.reply(serverError);
    noteAgent(input->sessionId, exchange.agent);
    const std::string errorText = input->error ? *input->error : input->toolResult.value_or("Unknown error");
    const std::string message = "**" + input->toolName.value_or("Unknown") + "** failed:\n\n" + errorText;
    // The session is cleared even when tool errors are switched off and the store drops the entry.
    postEntry({Uuid::random(), input->sessionId, input->cwd, "tool_error", message, "",
               input->transcriptPath.value_or(""), clock_.now()},
              true);
    exchange.reply(emptyOk);
}

void HookRoutes::sessionEnd(const std::string& body, Exchange exchange) const {
    auto input = decodeInput(body, "SessionEnd");
    if (!input) return exchange.reply(serverError);
    RequestStore& store = store_;
    mainQueue_.post([&store, sessionId = input->sessionId] {
        store.removeNonPassiveNotifications(sessionId);
        store.denyStaleRequests(sessionId);
        store.removeSession(sessionId);
    });
    exchange.reply(emptyOk);
}

void HookRoutes::preToolUse(const std::string& body, Exchange exchange) const {
    auto input = decodeInput(body, "PreToolUse");
    if (!input) return exchange.reply(serverError);
    noteAgent(input->sessionId, exchange.agent);
    // The transcript is read only while the session has no prompt yet, so the common event (a tool
    // about to run) costs no file read. The store is asked on the main thread, the file read here.
    RequestStore& store = store_;
    MainQueue& mainQueue = mainQueue_;
    auto shared = std::make_shared<HookInput>(std::move(*input));
    mainQueue_.post([&store, &mainQueue, shared, exchange]() {
        const bool needsPrompt = store.needsPrompt(shared->sessionId);
        exchange.onServerThread([&store, &mainQueue, shared, exchange, needsPrompt]() {
            std::optional<std::string> lastPrompt;
            if (needsPrompt) lastPrompt = TranscriptProbes::lastUserPrompt(shared->transcriptPath.value_or(""));
            mainQueue.post([&store, shared, lastPrompt = std::move(lastPrompt)]() mutable {
                store.removeNotifications(shared->sessionId);
                store.trackSession(shared->sessionId, shared->cwd, std::move(lastPrompt));
            });
            exchange.reply(emptyOk);
        });
    });
}

void HookRoutes::panelToggle(Exchange exchange) const {
    RequestStore& store = store_;
    mainQueue_.post([&store] {
        if (store.onTogglePanel) store.onTogglePanel();
    });
    exchange.reply(emptyOk);
}

}  // namespace kestrine
