#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/models/AgentIdentity.h"
#include "core/models/HookInput.h"
#include "core/models/NotificationEntry.h"
#include "core/util/Clock.h"
#include "core/util/MainQueue.h"

namespace kestrine {

class RequestStore;

// What each hook route does. Runs on the server's thread; everything that touches the store is
// posted to the main queue. Knows nothing about sockets: the connection hands it a body and a way to
// answer.
class HookRoutes {
public:
    enum class Route {
        permissionRequest,
        notification,
        stop,
        postToolUseFailure,
        sessionEnd,
        preToolUse,
        panelToggle,
        health
    };

    struct Reply {
        unsigned status = 200;
        std::string contentType;  // empty: no Content-Type header
        std::string body;
    };

    struct Exchange {
        // Sends the answer; safe to call from any thread, at most once.
        std::function<void(Reply)> reply;
        // Runs a step back on the connection's own thread.
        std::function<void(std::function<void()>)> onServerThread;
        // Where the agent that posted runs, when the connection could tell.
        std::optional<AgentIdentity> agent;
    };

    HookRoutes(RequestStore& store, MainQueue& mainQueue, const Clock& clock);

    static std::optional<Route> find(std::string_view method, std::string_view path);
    // Hook routes and the panel toggle answer only senders that carry the per-user token; the health
    // check answers anyone.
    static bool requiresToken(Route route) { return route != Route::health; }

    // Called when a request's head has arrived, before its body is collected.
    void begin(Route route) const;
    // Called with the complete body.
    void handle(Route route, std::string body, Exchange exchange) const;

private:
    std::optional<HookInput> decodeInput(const std::string& body, const char* label) const;
    // Tells the store where the session's agent runs (on the main thread, ahead of what follows).
    void noteAgent(const std::string& sessionId, const std::optional<AgentIdentity>& agent) const;
    // On the main thread: optionally clear the session's entries, then add `entry` by the store's rules.
    void postEntry(NotificationEntry entry, bool clearSession) const;
    void permissionRequest(const std::string& body, Exchange exchange) const;
    void notification(const std::string& body, Exchange exchange) const;
    void stop(const std::string& body, Exchange exchange) const;
    void postToolUseFailure(const std::string& body, Exchange exchange) const;
    void sessionEnd(const std::string& body, Exchange exchange) const;
    void preToolUse(const std::string& body, Exchange exchange) const;
    void panelToggle(Exchange exchange) const;

    RequestStore& store_;
    MainQueue& mainQueue_;
    const Clock& clock_;
};

}  // namespace kestrine
