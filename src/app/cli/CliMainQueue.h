#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

#include "core/util/MainQueue.h"

namespace kestrine {

// The main queue of the command line, which has no event loop: tasks wait until runUntil() runs them
// on the calling thread, each when its time has come (sleeping in between), in the order they fall due.
class CliMainQueue final : public MainQueue {
public:
    void post(Task task) override;
    void postAfter(std::chrono::milliseconds delay, Task task) override;

    // Runs tasks until `done` holds and none is left waiting; tasks posted from other threads meanwhile
    // wake it up.
    void runUntil(const std::function<bool()>& done);

private:
    using Moment = std::chrono::steady_clock::time_point;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::multimap<Moment, Task> tasks_;  // equal moments keep the order they were posted in
};

}  // namespace kestrine
