/*
 * Runs posted tasks on whichever thread calls runUntil, earliest due time first, while a mutex
 * lets other threads post meanwhile.
 */
#include "app/cli/CliMainQueue.h"

namespace kestrine {

void CliMainQueue::post(Task task) {
    postAfter(std::chrono::milliseconds(0), std::move(task));
}

void CliMainQueue::postAfter(std::chrono::milliseconds delay, Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
    }
    changed_.notify_all();
}

void CliMainQueue::runUntil(const std::function<bool()>& done) {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            if (tasks_.empty()) {
                lock.unlock();
                // Asked only when no task is left, delayed ones included, and without the lock, so
                // it may post.
                if (done())
                    return;
                lock.lock();
                changed_.wait(lock, [&] { return !tasks_.empty(); });
                continue;
            }
            auto next = tasks_.begin();
            if (next->first > std::chrono::steady_clock::now()) {
                // A post ends this wait early, as the new task may be due sooner.
                changed_.wait_until(lock, next->first);
                continue;
            }
            task = std::move(next->second);
            tasks_.erase(next);
        }
        // Runs unlocked, so the task can post more.
        task();
    }
}

}  // namespace kestrine
