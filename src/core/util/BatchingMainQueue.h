#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "core/util/MainQueue.h"

namespace kestrine {

// Hands tasks to another main queue in batches: a task posted while an earlier batch still waits to
// run joins that batch instead of waking the main thread once more. Under a burst of hooks the main
// thread wakes once per batch, not once per hook. Order is kept: batches run in the order they were
// started, their tasks in the order they were posted.
class BatchingMainQueue final : public MainQueue {
public:
    explicit BatchingMainQueue(MainQueue& target);

    // Throws what the target's post throws, and then the task is not kept.
    void post(Task task) override;
    // Delayed tasks go to the target as they are.
    void postAfter(std::chrono::milliseconds delay, Task task) override;

private:
    struct Batch {
        std::mutex mutex;
        std::vector<Task> tasks;
        bool scheduled = false;
    };
    // Shared with the posted batch, which may run after this queue has gone.
    static void run(const std::shared_ptr<Batch>& batch);

    MainQueue& target_;
    const std::shared_ptr<Batch> batch_ = std::make_shared<Batch>();
};

}  // namespace kestrine
