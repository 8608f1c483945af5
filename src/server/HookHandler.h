#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kestrine {

class AgentLookup;

// What a hook connection hands a request to once its head has passed the connection's checks (a
// known route, the token where the route asks for it, a body within the limit): the hook routes.
// Knows nothing about sockets: the connection hands it a body and a way to answer.
class HookHandler {
public:
    enum class Route {
        permissionRequest,
        notification,
        stop,
        postToolUseFailure,
        sessionEnd,
        preToolUse,
        panelToggle,
        panelShow,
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
        // Where the agent that posted runs; null when the connection cannot tell.
        std::shared_ptr<AgentLookup> agent;
    };

    virtual ~HookHandler() = default;

    // Called when a request's head has arrived, before its body is collected.
    virtual void begin(Route route) const = 0;
    // Called with the complete body.
    virtual void handle(Route route, std::string body, Exchange exchange) const = 0;
};

}  // namespace kestrine
