#pragma once

#include <filesystem>
#include <optional>

namespace kestrine {

// The folder an unpacked release archive holds, "Kestrine.app" with the program at "bin/kestrine"
// and its resources beside it. An update replaces this folder as a whole.
class RunningBundle {
public:
    static constexpr const char* folderName = "Kestrine.app";
    static constexpr const char* programPath = "bin/kestrine";

    // The bundle of the running program; absent when it was not started from one (a package puts
    // the program in /usr/bin, a build tree in its own folders).
    static std::optional<std::filesystem::path> locate();
    // The bundle whose program is `executable`, by the layout alone.
    static std::optional<std::filesystem::path> ofExecutable(const std::filesystem::path& executable);

    // Whether this user may replace `bundle` in place: the bundle and the folder holding it belong
    // to the user and may be written. A copy someone else installed (the package manager, an
    // administrator) is left to them.
    static bool isReplaceable(const std::filesystem::path& bundle);
};

}  // namespace kestrine
