#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/util/Status.h"

namespace kestrine {

// How a version just installed by an update tells the shell that started it (Relaunch) that it did
// start: the shell names a file in the environment variable `variable`, and the program makes that
// file once it runs. Without the mark the shell puts the previous version back and starts it with
// `failedVariable` naming the release that did not start, so that the user hears why.
class UpdateStartMark {
public:
    static constexpr const char* variable = "KESTRINE_UPDATE_STARTED";
    static constexpr const char* failedVariable = "KESTRINE_UPDATE_DID_NOT_START";

    // The mark to make, when this process was started by an update. Each variable is removed so that
    // no program we start inherits it: call before any thread starts, as it changes the environment.
    static std::optional<std::filesystem::path> take();
    // The version line of the release that did not start, when this version came back in its place.
    static std::optional<std::string> takeFailedRelease();
    // Makes the mark `path`: a new empty file, never one that exists or a link.
    static Status make(const std::filesystem::path& path);
};

}  // namespace kestrine
