#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include "core/util/PortHolder.h"
#include "server/HookServer.h"

namespace kestrine {

class HttpClient;
class ListenerTable;
class RequestStore;

// Starts the hook server unless a Kestrine of this user already answers on the port, or another
// user's program listens there. The check and the server run on a background thread of their own;
// the caller never waits for either. With sockets handed over by the service manager there is no
// health check: the manager starts one copy only.
//
// Another user's listener on 127.0.0.1 or ::1 (or a wildcard address that covers them) is never
// taken for a Kestrine: it is logged in plain words and put in the store, whose tray and panel say
// so, and while it holds 127.0.0.1 no server runs here. Found on ::1 only, next to our own server on
// 127.0.0.1, it is the same alarm while the server goes on.
class ServerLauncher {
public:
    ServerLauncher(RequestStore& store, MainQueue& mainQueue, const Clock& clock, HttpClient& http,
                   const ListenerTable& listeners, HookServer::Options options,
                   std::chrono::milliseconds healthTimeout = std::chrono::seconds(5));
    ~ServerLauncher();
    ServerLauncher(const ServerLauncher&) = delete;
    ServerLauncher& operator=(const ServerLauncher&) = delete;

    void start();
    // Stops the server (if it runs) and waits for the background thread.
    void stop();

private:
    void launch();
    // Says so when `holder` is another user's listener; true then.
    bool reportOtherUser(PortHolder holder);

    RequestStore& store_;
    MainQueue& mainQueue_;
    HttpClient& http_;
    const ListenerTable& listeners_;
    const HookServer::Options options_;
    const std::chrono::milliseconds healthTimeout_;
    HookServer server_;
    std::thread thread_;
};

}  // namespace kestrine
