#include "server/SessionLanes.h"

#include <boost/asio/post.hpp>
#include <exception>

#include "core/util/Log.h"

namespace kestrine {
namespace net = boost::asio;

SessionLanes::SessionLanes(std::size_t threads) : pool_(threads) {}

SessionLanes::~SessionLanes() { close(); }

void SessionLanes::close() {
    pool_.stop();
    pool_.join();
}

void SessionLanes::run(const std::string& sessionId, std::function<void()> work) {
    std::optional<Strand> strand;
    {
        const std::lock_guard lock(mutex_);
        auto found = lanes_.find(sessionId);
        if (found == lanes_.end()) found = lanes_.emplace(sessionId, Lane{net::make_strand(pool_), 0}).first;
        ++found->second.queued;
        strand = found->second.strand;
    }
    net::post(*strand, [this, sessionId, work = std::move(work)] {
        guarded(work);
        finished(sessionId);
    });
}

void SessionLanes::runInOrder(const std::string& sessionId, std::function<void()> work) {
    bool queued = false;
    {
        const std::lock_guard lock(mutex_);
        queued = lanes_.count(sessionId) > 0;
    }
    if (queued) return run(sessionId, std::move(work));
    guarded(work);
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

bool SessionLanes::busy() const {
    const std::lock_guard lock(mutex_);
    return !lanes_.empty();
}

void SessionLanes::finished(const std::string& sessionId) {
    const std::lock_guard lock(mutex_);
    const auto found = lanes_.find(sessionId);
    if (found != lanes_.end() && --found->second.queued == 0) lanes_.erase(found);
}

}  // namespace kestrine
