/*
 * Keeps ready tasks in arrival order and delayed ones sorted by due time, with one mutex over both
 * and over the virtual time. Tasks run with the mutex released, so they may themselves post,
 * schedule or read the clock.
 */
#include "support/ManualMainQueue.h"

namespace kestrine::test {

ManualMainQueue::ManualMainQueue() : now_(std::chrono::system_clock::now()) {}

void ManualMainQueue::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(task));
    }
    arrived_.notify_all();
}

void ManualMainQueue::postAfter(std::chrono::milliseconds delay, Task task) {
    std::lock_guard lock(mutex_);
    // Tasks due at the same moment keep the order in which they were added.
    delayed_.emplace(now_ + delay, std::move(task));
}

TimePoint ManualMainQueue::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

bool ManualMainQueue::takeReady(Task* task) {
    std::lock_guard lock(mutex_);
    if (ready_.empty())
        return false;
    *task = std::move(ready_.front());
    ready_.pop_front();
    return true;
}

int ManualMainQueue::runPending() {
    int count = 0;
    Task task;
    while (takeReady(&task)) {
        task();
        ++count;
    }
    return count;
}

// From time 0 with tasks due at 100 and 250 ms, advance(200) runs the first at 100 and ends at
// 200. If that task schedules another 50 ms later, it falls due at 150 and runs in this same call.
void ManualMainQueue::advance(std::chrono::milliseconds by) {
    TimePoint target;
    {
        std::lock_guard lock(mutex_);
        target = now_ + by;
    }
    // Runs before time moves, so delays these tasks ask for count from the old time.
    runPending();
    for (;;) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            auto it = delayed_.begin();
            if (it == delayed_.end() || it->first > target)
                break;
            now_ = it->first;
            task = std::move(it->second);
            delayed_.erase(it);
        }
        task();
        runPending();
    }
    std::lock_guard lock(mutex_);
    now_ = target;
}

bool ManualMainQueue::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        runPending();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            runPending();
            return done();
        }
        // `done` may turn true without a post (an answer arriving on a socket), so look again soon.
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, std::chrono::milliseconds(2), [&] { return !ready_.empty(); });
    }
}

std::size_t ManualMainQueue::delayedCount() const {
    std::lock_guard lock(mutex_);
    return delayed_.size();
}

}  // namespace kestrine::test
