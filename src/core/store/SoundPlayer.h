#pragma once

#include <string>
#include <vector>

namespace kestrine {

// Plays the short named sounds that announce events. A name it does not know plays nothing.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const std::string& name) = 0;

    // The names the user can choose for a new request, in the order the settings offer them.
    static const std::vector<std::string>& requestSoundNames() {
        static const std::vector<std::string> names = {"Purr",   "Blow",      "Bottle", "Frog", "Funk",
                                                       "Glass",  "Hero",      "Morse",  "Ping", "Pop",
                                                       "Sosumi", "Submarine", "Tink"};
        return names;
    }
};

}  // namespace kestrine
