#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "core/util/Clock.h"
#include "core/util/MainQueue.h"

namespace kestrine::test {

// A main queue and clock in virtual time. Tasks posted from any thread wait until the test thread
// runs them; delayed tasks become due only when the test advances the clock, so a 300-second
// time-out takes microseconds.
class ManualMainQueue final : public MainQueue, public Clock {
public:
    ManualMainQueue();

    void post(Task task) override;
    void postAfter(std::chrono::milliseconds delay, Task task) override;
    TimePoint now() const override;

    // Runs every task that is ready, including those the tasks post; returns how many ran.
    int runPending();
    // Moves virtual time forward, running each delayed task at its moment, in order.
    void advance(std::chrono::milliseconds by);
    // Runs ready tasks as they arrive from other threads until `done` holds or `limit` of real time
    // passes; returns whether `done` held.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(10));

    std::size_t delayedCount() const;

private:
    bool takeReady(Task* task);

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Task> ready_;
    std::multimap<TimePoint, Task> delayed_;
    TimePoint now_;
};

}  // namespace kestrine::test
