/*
 * Hands file paths from play() to one worker thread through a queue. The mutex guards the queue
 * and the stop flag, and the condition variable wakes the worker for either. The libcanberra
 * context is created, used and destroyed on that thread alone, so it needs no lock.
 */
#include "platform/linux/CanberraSoundPlayer.h"

#include <canberra.h>

#include "core/util/Log.h"

namespace kestrine {

CanberraSoundPlayer::CanberraSoundPlayer(SoundLibrary library) : library_(std::move(library)) {}

CanberraSoundPlayer::~CanberraSoundPlayer() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock: otherwise the worker could test the flag, miss the wake-up and sleep
        // on while join() waits for it.
        stopping_ = true;
    }
    wake_.notify_one();
    // Without a single queued sound there is no thread to join.
    if (worker_.joinable())
        worker_.join();
}

void CanberraSoundPlayer::play(const std::string& name) {
    // A name without a file ends here, before a thread is started for it.
    auto file = library_.fileFor(name);
    if (!file)
        return;
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(*file));
        // Tested under the lock, so that two callers at once cannot both start a worker.
        if (!worker_.joinable())
            worker_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void CanberraSoundPlayer::run() {
    ca_context* context = nullptr;
    bool reported = false;
    if (const int result = ca_context_create(&context); result != CA_SUCCESS) {
        Log::line(std::string("[SoundPlayer] Cannot play sounds: ") + ca_strerror(result));
        context = nullptr;
        reported = true;
    } else {
        ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Kestrine", nullptr);
    }
    for (;;) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        // An empty queue after the wait means stopping. With two files left at shutdown, both are
        // still started before the loop ends.
        if (waiting_.empty())
            break;
        const auto file = std::move(waiting_.front());
        waiting_.pop_front();
        // Released before the sound is started, so play() can queue more while the server is slow.
        lock.unlock();
        // Without a context the file is dropped, but the queue is still emptied and does not grow.
        if (context)
            start(context, file, reported);
    }
    if (context)
        ca_context_destroy(context);
}

void CanberraSoundPlayer::start(ca_context* context, const std::filesystem::path& file, bool& reported) {
    // The first play also connects; while the server stays away every later play tries again quietly,
    // so sounds come back by themselves once it appears.
    const int result = ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, file.c_str(), CA_PROP_MEDIA_NAME,
                                       file.stem().c_str(), nullptr);
    if (result != CA_SUCCESS && !reported) {
        Log::line("[SoundPlayer] Cannot play " + file.string() + ": " + ca_strerror(result));
        reported = true;
    }
}

}  // namespace kestrine
