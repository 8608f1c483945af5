#include "core/store/SoundLibrary.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/store/SoundPlayer.h"

namespace kestrine {
namespace {

std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const SoundLibrary library{KESTRINE_SOUNDS_DIR};

// The thirteen names in the order the settings offer them, each with a sound of its own where the app
// looks for them: a real WAV file with audio in it, and no two alike.
TEST(SoundLibraryTest, EveryNameHasASoundOfItsOwn) {
    EXPECT_EQ(SoundPlayer::requestSoundNames(),
              (std::vector<std::string>{"Purr", "Blow", "Bottle", "Frog", "Funk", "Glass", "Hero", "Morse",
                                        "Ping", "Pop", "Sosumi", "Submarine", "Tink"}));
    std::map<std::string, std::string> nameOfContents;
    for (const auto& name : SoundPlayer::requestSoundNames()) {
        SCOPED_TRACE(name);
        const auto file = library.fileFor(name);
        ASSERT_TRUE(file.has_value());
        const auto contents = contentsOf(*file);
        ASSERT_GT(contents.size(), 44u) << *file << " is missing or holds no samples";
        EXPECT_EQ(contents.substr(0, 4), "RIFF");
        EXPECT_EQ(contents.substr(8, 4), "WAVE");
        const auto [other, added] = nameOfContents.emplace(contents, name);
        EXPECT_TRUE(added) << "sounds the same as " << other->second;
    }
}

// A stored preference can hold any text; only our exact names become a file.
TEST(SoundLibraryTest, OtherNamesHaveNoFile) {
    for (const std::string name :
         {"", "purr", "PURR", "Purr.wav", " Purr", "../sounds/Purr", "/etc/passwd", "Basso"})
        EXPECT_FALSE(library.fileFor(name).has_value()) << '"' << name << '"';
}

}  // namespace
}  // namespace kestrine
