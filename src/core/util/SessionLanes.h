#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/util/MainQueue.h"

namespace kestrine {

// Work that may wait (reading files, running a terminal's program) kept off the thread that asked for
// it: a few threads, and one lane per session. A session's work runs in the order it was handed in,
// one piece at a time, so what it posts to the main thread arrives in that order too; other sessions'
// work runs beside it and never waits for it while a thread is free. Work handed to a lane that is
// already queued joins the queue without waking another thread.
class SessionLanes {
public:
    // `errorLine` starts the line logged for work that throws.
    explicit SessionLanes(std::size_t threads = 2,
                          std::string errorLine = "[HookServer] Error in the work of a hook");
    // Waits for the work that is running; work not yet started is dropped.
    ~SessionLanes();
    SessionLanes(const SessionLanes&) = delete;
    SessionLanes& operator=(const SessionLanes&) = delete;

    // The same, before the lanes go: work handed in later is dropped, and a wait in `waitFor` ends.
    void close();

    // Safe from any thread. Work that throws is logged and the lane goes on.
    void run(const std::string& sessionId, std::function<void()> work);
    // The same for work that never waits (no file, no search): run at once on the calling thread
    // when the session has nothing queued, which keeps the order as well as queueing would.
    void runInOrder(const std::string& sessionId, std::function<void()> work);
    // Whether any lane has work queued or running.
    bool busy() const;

    // For work running in a lane: holds its lane (and its thread) until `delay` has passed on
    // `timers`, whose clock may be virtual. Gives false, at once, when the lanes close meanwhile.
    bool waitFor(MainQueue& timers, std::chrono::milliseconds delay);

private:
    void guarded(const std::function<void()>& work) const;
    bool closing() const;
    void work();
    // Runs the session's queue until it is empty, then forgets the lane.
    void drain(const std::string& sessionId);

    // What the main queue's timers of `waitFor` reach: they may fire after the lanes are gone.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool closing = false;
    };

    const std::string errorLine_;
    const std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::deque<std::string> ready_;  // lanes that wait for a thread
    // Only sessions with work queued or running have a lane: an idle session needs no order kept.
    std::unordered_map<std::string, std::deque<std::function<void()>>> lanes_;
    std::vector<std::thread> threads_;
};

}  // namespace kestrine
