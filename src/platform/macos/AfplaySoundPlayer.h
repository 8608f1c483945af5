#pragma once

#include "core/store/SoundLibrary.h"
#include "core/store/SoundPlayer.h"

namespace kestrine {

// Plays our own sound files with the system's afplay program, each on a thread of its own so that the
// caller never waits and a new sound plays alongside one still playing.
class AfplaySoundPlayer final : public SoundPlayer {
public:
    explicit AfplaySoundPlayer(SoundLibrary library);

    void play(const std::string& name) override;

private:
    SoundLibrary library_;
};

}  // namespace kestrine
