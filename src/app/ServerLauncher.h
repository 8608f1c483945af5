#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include "server/HookServer.h"

namespace kestrine {

class HttpClient;
class RequestStore;

// Starts the hook server unless another copy of Kestrine already answers on the port. The check and
// the server run on a background thread of their own; the caller never waits for either. With sockets
// handed over by the service manager there is no check: the manager starts one copy only.
class ServerLauncher {
public:
    ServerLauncher(RequestStore& store, MainQueue& mainQueue, const Clock& clock, HttpClient& http,
                   HookServer::Options options, std::chrono::milliseconds healthTimeout = std::chrono::seconds(5));
    ~ServerLauncher();
    ServerLauncher(const ServerLauncher&) = delete;
    ServerLauncher& operator=(const ServerLauncher&) = delete;

    void start();
    // Stops the server (if it runs) and waits for the background thread.
    void stop();

private:
    void launch();

    HttpClient& http_;
    const HookServer::Options options_;
    const std::chrono::milliseconds healthTimeout_;
    HookServer server_;
    std::thread thread_;
};

}  // namespace kestrine
