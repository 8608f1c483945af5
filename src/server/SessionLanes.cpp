#include "server/SessionLanes.h"

#include <boost/asio/post.hpp>
#include <exception>

#include "core/util/Log.h"

namespace kestrine {
namespace net = boost::asio;

SessionLanes::SessionLanes(std::size_t threads) : pool_(threads) {}

SessionLanes::~SessionLanes() {
    close();
}

void SessionLanes::close() {
    pool_.stop();
    pool_.join();
}

void SessionLanes::run(const std::string& sessionId, std::function<void()> work) {
    {
        const std::lock_guard lock(mutex_);
        const auto [lane, created] = lanes_.try_emplace(sessionId);
        lane->second.push_back(std::move(work));
        // A lane that already had work has a worker on its way: it will find this too.
        if (!created)
            return;
    }
    net::post(pool_, [this, sessionId] { drain(sessionId); });
}

void SessionLanes::runInOrder(const std::string& sessionId, std::function<void()> work) {
    {
        const std::lock_guard lock(mutex_);
        if (const auto lane = lanes_.find(sessionId); lane != lanes_.end()) {
            lane->second.push_back(std::move(work));
            return;
        }
    }
    guarded(work);
}

bool SessionLanes::busy() const {
    const std::lock_guard lock(mutex_);
    return !lanes_.empty();
}

void SessionLanes::drain(const std::string& sessionId) {
    std::deque<std::function<void()>> batch;
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            const auto lane = lanes_.find(sessionId);
            // Work that came while the last batch ran is the next batch; the lane stays until the
            // last of its work has run, so nothing of the session can overtake it.
            if (lane->second.empty()) {
                lanes_.erase(lane);
                return;
            }
            batch.swap(lane->second);
        }
        for (const auto& work : batch)
            guarded(work);
        batch.clear();
    }
}

void SessionLanes::guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& error) {
        Log::line(std::string("[HookServer] Error in the work of a hook: ") + error.what());
    } catch (...) {
        Log::line("[HookServer] Error in the work of a hook");
    }
}

}  // namespace kestrine
