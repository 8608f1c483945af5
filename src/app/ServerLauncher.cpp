#include "app/ServerLauncher.h"

#include "core/store/RequestStore.h"
#include "core/util/HttpClient.h"
#include "core/util/Log.h"
#include "core/util/PortHolder.h"

namespace kestrine {

ServerLauncher::ServerLauncher(RequestStore& store, MainQueue& mainQueue, const Clock& clock,
                               HttpClient& http, const ListenerTable& listeners, HookServer::Options options,
                               std::chrono::milliseconds healthTimeout)
    : store_(store),
      mainQueue_(mainQueue),
      http_(http),
      listeners_(listeners),
      options_(options),
      healthTimeout_(healthTimeout),
      server_(store, mainQueue, clock, std::move(options)) {}

ServerLauncher::~ServerLauncher() {
    stop();
}

void ServerLauncher::start() {
    thread_ = std::thread([this] { launch(); });
}

bool ServerLauncher::reportOtherUser(PortHolder holder) {
    if (holder.kind != PortHolder::Kind::otherUser)
        return false;
    Log::line("[HookServer] " + holder.headline() + ". " + holder.explanation());
    mainQueue_.post([&store = store_, holder = std::move(holder)]() mutable {
        store.setForeignPortHolder(std::move(holder));
    });
    return true;
}

void ServerLauncher::launch() {
    bool reported = false;
    // Sockets handed over by the service manager make us the copy that serves: it started us for a
    // hook on that very address, and a health check there would only wait in our own queue.
    if (options_.listeningSockets.empty()) {
        const PortHolder holder = PortHolder::examine(listeners_, options_.port);
        // Only a listener of this user can be a copy of us; it is asked, and believed, when it
        // answers the health check with status 200.
        if (holder.kind == PortHolder::Kind::ourUser) {
            const std::string port = std::to_string(options_.port);
            const auto health = http_.get("http://127.0.0.1:" + port + "/health", healthTimeout_);
            if (health.connected && health.status == 200) {
                Log::line("Kestrine is already running on port " + port);
                return;
            }
        }
        // The hook entries send to 127.0.0.1: where another user takes that, we do not pretend to serve.
        reported = reportOtherUser(holder);
        if (reported && holder.takesIpv4Loopback)
            return;
    }
    if (const Status bound = server_.bind(); !bound) {
        Log::line("HookServer failed: " + bound.message());
        // Taken a moment after we looked, perhaps by another user.
        if (!reported)
            reportOtherUser(PortHolder::examine(listeners_, options_.port));
        return;
    }
    // Another user's listener beside ours (on ::1, where ours could not bind) would still receive
    // hooks sent to "localhost".
    if (!reported)
        reportOtherUser(PortHolder::examine(listeners_, options_.port));
    server_.run();
}

void ServerLauncher::stop() {
    server_.stop();
    if (thread_.joinable())
        thread_.join();
}

}  // namespace kestrine
