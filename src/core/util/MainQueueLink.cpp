#include "core/util/MainQueueLink.h"

namespace kestrine {

std::shared_ptr<MainQueueLink> MainQueueLink::make(MainQueue& queue) {
    return std::shared_ptr<MainQueueLink>(new MainQueueLink(queue));
}

bool MainQueueLink::post(MainQueue::Task task) {
    std::lock_guard lock(mutex_);
    if (!queue_)
        return false;
    // Closing happens on the main thread too, so the check when the task runs cannot race with it.
    queue_->post([link = shared_from_this(), task = std::move(task)] {
        bool open;
        {
            std::lock_guard lock(link->mutex_);
            open = link->queue_ != nullptr;
        }
        if (open)
            task();
    });
    return true;
}

void MainQueueLink::close() {
    std::lock_guard lock(mutex_);
    queue_ = nullptr;
}

}  // namespace kestrine
