/*
 * Maps a sound name to a path by looking it up in SoundPlayer's list of names.
 */
#include "core/store/SoundLibrary.h"

#include <algorithm>

#include "core/store/SoundPlayer.h"

namespace kestrine {

SoundLibrary::SoundLibrary(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::optional<std::filesystem::path> SoundLibrary::fileFor(const std::string& name) const {
    const auto& names = SoundPlayer::requestSoundNames();
    if (std::find(names.begin(), names.end(), name) == names.end())
        return std::nullopt;
    // The path is only built, so the file itself may be absent.
    return folder_ / (name + ".wav");
}

}  // namespace kestrine
