/*
 * Looks the name up in the sound library and runs afplay on the file from a detached thread; a
 * name without a file plays nothing.
 */
#include "platform/macos/AfplaySoundPlayer.h"

#include <thread>

#include "core/util/ProcessRunner.h"

namespace kestrine {

AfplaySoundPlayer::AfplaySoundPlayer(SoundLibrary library) : library_(std::move(library)) {}

void AfplaySoundPlayer::play(const std::string& name) {
    const auto file = library_.fileFor(name);
    if (!file)
        return;
    std::thread([file = file->string()] { ProcessRunner::run({"/usr/bin/afplay", file}); }).detach();
}

}  // namespace kestrine
