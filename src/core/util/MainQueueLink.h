#pragma once

#include <memory>
#include <mutex>

#include "core/util/MainQueue.h"

namespace kestrine {

// The way back to the main queue for work that finishes on another thread after its owner may have
// gone (the queue may go right after the owner, at quit). The owner closes the link when it goes;
// from then on nothing more is posted, and a task already posted but not yet run is dropped too, so
// a task may safely refer to its owner.
class MainQueueLink : public std::enable_shared_from_this<MainQueueLink> {
public:
    static std::shared_ptr<MainQueueLink> make(MainQueue& queue);

    // From any thread. False when the link was closed and `task` is dropped.
    bool post(MainQueue::Task task);
    // On the main thread, when the owner goes.
    void close();

private:
    explicit MainQueueLink(MainQueue& queue) : queue_(&queue) {}

    std::mutex mutex_;
    MainQueue* queue_;
};

}  // namespace kestrine
