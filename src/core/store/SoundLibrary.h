#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrine {

// Our own sounds: one file per name the user can choose, all in one folder, each named after its
// sound ("Purr" plays "Purr.wav"). Only those names ever become a path, so a stored preference
// cannot point the player at any other file.
class SoundLibrary {
public:
    explicit SoundLibrary(std::filesystem::path folder);

    // The file for a name, or nothing for a name that is not one of ours (names are case-sensitive).
    std::optional<std::filesystem::path> fileFor(const std::string& name) const;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

}  // namespace kestrine
