#include "app/ServerLauncher.h"

#include "core/util/HttpClient.h"
#include "core/util/Log.h"

namespace kestrine {

ServerLauncher::ServerLauncher(RequestStore& store, MainQueue& mainQueue, const Clock& clock, HttpClient& http,
                               HookServer::Options options, std::chrono::milliseconds healthTimeout)
    : http_(http),
      options_(options),
      healthTimeout_(healthTimeout),
      server_(store, mainQueue, clock, std::move(options)) {}

ServerLauncher::~ServerLauncher() { stop(); }

void ServerLauncher::start() {
    thread_ = std::thread([this] { launch(); });
}

void ServerLauncher::launch() {
    // Sockets handed over by the service manager make us the copy that serves: it started us for a
    // hook on that very address, and a health check there would only wait in our own queue.
    if (!options_.listeningSockets.empty()) {
        if (const Status started = server_.start(); !started)
            Log::line("HookServer failed: " + started.message());
        return;
    }
    const std::string port = std::to_string(options_.port);
    // Any HTTP answer with status 200 means a copy of us is serving; refused, timed out, another
    // status or no HTTP at all means nobody we know.
    const auto health = http_.get("http://" + options_.hostname + ":" + port + "/health", healthTimeout_);
    if (health.connected && health.status == 200) {
        Log::line("Kestrine is already running on port " + port);
        return;
    }
    if (const Status started = server_.start(); !started) Log::line("HookServer failed: " + started.message());
}

void ServerLauncher::stop() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace kestrine
