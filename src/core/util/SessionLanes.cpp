#include "core/util/SessionLanes.h"

#include <exception>

#include "core/util/Log.h"

namespace kestrine {

SessionLanes::SessionLanes(std::size_t threads, std::string errorLine) : errorLine_(std::move(errorLine)) {
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { work(); });
}

SessionLanes::~SessionLanes() {
    close();
}

void SessionLanes::close() {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->closing = true;
    }
    shared_->changed.notify_all();
    for (std::thread& thread : threads_) {
        if (thread.joinable())
            thread.join();
    }
}

void SessionLanes::run(const std::string& sessionId, std::function<void()> work) {
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->closing)
            return;
        const auto [lane, created] = lanes_.try_emplace(sessionId);
        lane->second.push_back(std::move(work));
        // A lane that already had work has a thread on its way: it will find this too.
        if (!created)
            return;
        ready_.push_back(sessionId);
    }
    shared_->changed.notify_all();
}

void SessionLanes::runInOrder(const std::string& sessionId, std::function<void()> work) {
    {
        const std::lock_guard lock(shared_->mutex);
        if (const auto lane = lanes_.find(sessionId); lane != lanes_.end()) {
            lane->second.push_back(std::move(work));
            return;
        }
    }
    guarded(work);
}

bool SessionLanes::closing() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->closing;
}

bool SessionLanes::busy() const {
    const std::lock_guard lock(shared_->mutex);
    return !lanes_.empty();
}

bool SessionLanes::waitFor(MainQueue& timers, std::chrono::milliseconds delay) {
    // The timer may fire after this wait has ended and the lanes are gone: it holds what it touches.
    const auto due = std::make_shared<bool>(false);
    timers.postAfter(delay, [shared = shared_, due] {
        {
            const std::lock_guard lock(shared->mutex);
            *due = true;
        }
        shared->changed.notify_all();
    });
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [&] { return *due || shared_->closing; });
    return !shared_->closing;
}

void SessionLanes::work() {
    for (;;) {
        std::string sessionId;
        {
            std::unique_lock lock(shared_->mutex);
            shared_->changed.wait(lock, [this] { return shared_->closing || !ready_.empty(); });
            if (shared_->closing)
                return;
            sessionId = std::move(ready_.front());
            ready_.pop_front();
        }
        drain(sessionId);
    }
}

void SessionLanes::drain(const std::string& sessionId) {
    std::deque<std::function<void()>> batch;
    for (;;) {
        {
            const std::lock_guard lock(shared_->mutex);
            const auto lane = lanes_.find(sessionId);
            // Work that came while the last batch ran is the next batch; the lane stays until the
            // last of its work has run, so nothing of the session can overtake it.
            if (lane->second.empty() || shared_->closing) {
                lanes_.erase(lane);
                return;
            }
            batch.swap(lane->second);
        }
        for (const auto& work : batch) {
            if (closing())
                break;
            guarded(work);
        }
        batch.clear();
    }
}

void SessionLanes::guarded(const std::function<void()>& work) const {
    try {
        work();
    } catch (const std::exception& error) {
        Log::line(errorLine_ + ": " + error.what());
    } catch (...) {
        Log::line(errorLine_);
    }
}

}  // namespace kestrine
