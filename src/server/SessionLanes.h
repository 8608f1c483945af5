#pragma once

#include <boost/asio/thread_pool.hpp>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kestrine {

// Where the hook routes do the work that may read files, so that the server's event loop only ever
// deals with sockets and bodies: a few threads, and one lane per session. A session's work runs in
// the order it was handed in, one piece at a time, so what it posts to the main thread arrives in
// that order too; other sessions' work runs beside it and never waits for it. Work handed to a lane
// that is already queued joins the queue without waking another thread.
class SessionLanes {
public:
    explicit SessionLanes(std::size_t threads = 2);
    // Waits for the work that is running; work not yet started is dropped.
    ~SessionLanes();
    SessionLanes(const SessionLanes&) = delete;
    SessionLanes& operator=(const SessionLanes&) = delete;

    // The same, before the lanes go: work handed in later is dropped.
    void close();

    // Safe from any thread. Work that throws is logged and the lane goes on.
    void run(const std::string& sessionId, std::function<void()> work);
    // The same for work that never waits (no file, no search): run at once on the calling thread
    // when the session has nothing queued, which keeps the order as well as queueing would.
    void runInOrder(const std::string& sessionId, std::function<void()> work);
    // Whether any lane has work queued or running.
    bool busy() const;

private:
    static void guarded(const std::function<void()>& work);
    // Runs the session's queue on a worker thread until it is empty, then forgets the lane.
    void drain(const std::string& sessionId);

    boost::asio::thread_pool pool_;
    mutable std::mutex mutex_;
    // Only sessions with work queued or running have a lane: an idle session needs no order kept.
    std::unordered_map<std::string, std::deque<std::function<void()>>> lanes_;
};

}  // namespace kestrine
