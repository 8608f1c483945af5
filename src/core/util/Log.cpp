#include "core/util/Log.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

namespace kestrine {
namespace {

// Never destroyed, like the flusher that uses it: lines may be written while the program ends.
std::mutex& logMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

Log::Sink& currentSink() {
    static Log::Sink sink;
    return sink;
}

// Lines go to standard output at once and reach the file or pipe behind it a moment later, from a
// thread of its own: a burst of hooks, each logged, must not cost a write to the file per line.
// Never destroyed: lines may still be written while the program ends, when the standard library
// flushes what is left.
class Flusher {
public:
    static Flusher& instance() {
        static Flusher* flusher = new Flusher;
        return *flusher;
    }

    // Called with the log's mutex held, after a line was written.
    void lineWritten() {
        if (std::exchange(pending_, true))
            return;
        wake_.notify_one();
    }

private:
    static constexpr std::chrono::milliseconds delay{50};

    Flusher() {
        std::thread([this] { run(); }).detach();
    }

    void run() {
        std::unique_lock lock(logMutex());
        for (;;) {
            wake_.wait(lock, [this] { return pending_; });
            // Lines that follow within the delay go out with this one.
            lock.unlock();
            std::this_thread::sleep_for(delay);
            lock.lock();
            std::fflush(stdout);
            pending_ = false;
        }
    }

    std::condition_variable wake_;
    bool pending_ = false;
};

}  // namespace

void Log::line(std::string_view text) {
    std::lock_guard lock(logMutex());
    if (auto& sink = currentSink()) {
        sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    Flusher::instance().lineWritten();
}

Log::Sink Log::setSink(Sink sink) {
    std::lock_guard lock(logMutex());
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

}  // namespace kestrine
