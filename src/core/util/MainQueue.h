#pragma once

#include <chrono>
#include <functional>

namespace kestrine {

// The main (UI) thread's queue. Everything that touches the request store, the preferences or a view
// runs through it. post() may be called from any thread; tasks run in the order they were posted.
class MainQueue {
public:
    using Task = std::function<void()>;
    virtual ~MainQueue() = default;

    virtual void post(Task task) = 0;
    virtual void postAfter(std::chrono::milliseconds delay, Task task) = 0;
};

}  // namespace kestrine
