/*
 * Collects posted tasks in a shared batch and posts a single run to the target while that batch
 * waits.
 */
#include "core/util/BatchingMainQueue.h"

#include <utility>

namespace kestrine {

BatchingMainQueue::BatchingMainQueue(MainQueue& target) : target_(target) {}

void BatchingMainQueue::post(Task task) {
    const std::lock_guard lock(batch_->mutex);
    batch_->tasks.push_back(std::move(task));
    if (batch_->scheduled)
        return;
    try {
        // The target must queue this call and not run it inside post, because run locks the mutex
        // held here.
        target_.post([batch = batch_] { run(batch); });
    } catch (...) {
        batch_->tasks.pop_back();
        throw;
    }
    batch_->scheduled = true;
}

void BatchingMainQueue::postAfter(std::chrono::milliseconds delay, Task task) {
    target_.postAfter(delay, std::move(task));
}

void BatchingMainQueue::run(const std::shared_ptr<Batch>& batch) {
    std::vector<Task> tasks;
    {
        const std::lock_guard lock(batch->mutex);
        tasks.swap(batch->tasks);
        batch->scheduled = false;
    }
    // The lock is released by now, so a task may itself post; that starts a new batch.
    for (Task& task : tasks)
        task();
}

}  // namespace kestrine
