#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "core/store/SoundLibrary.h"
#include "core/store/SoundPlayer.h"

struct ca_context;

namespace kestrine {

// Plays our own sound files through libcanberra, the desktop's event-sound service (PulseAudio or
// PipeWire's Pulse server, else ALSA). play() only queues the file: connecting to the sound server and
// starting the stream happen on a thread of the player's own, started by the first sound, so a slow or
// missing server never holds up the caller. Each sound is a stream of its own, so a new sound plays
// alongside one that is still playing. When nothing can play (no server, no device, a missing file)
// the first failure is logged in one line and everything after it stays quiet.
class CanberraSoundPlayer final : public SoundPlayer {
public:
    explicit CanberraSoundPlayer(SoundLibrary library);
    // Starts what was already asked for, then closes the connection, which ends sounds still playing.
    ~CanberraSoundPlayer() override;

    void play(const std::string& name) override;

private:
    void run();
    static void start(ca_context* context, const std::filesystem::path& file, bool& reported);

    SoundLibrary library_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::filesystem::path> waiting_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace kestrine
