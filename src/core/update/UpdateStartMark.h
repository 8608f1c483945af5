#pragma once

#include <filesystem>
#include <optional>

#include "core/util/Status.h"

namespace kestrine {

// How a version just installed by an update tells the shell that started it (Relaunch) that it did
// start: the shell names a file in the environment variable `variable`, and the program makes that
// file once it runs. Without the mark the shell puts the previous version back.
class UpdateStartMark {
public:
    static constexpr const char* variable = "KESTRINE_UPDATE_STARTED";

    // The mark to make, when this process was started by an update; the variable is removed so that
    // no program we start inherits it. Call before any thread starts: it changes the environment.
    static std::optional<std::filesystem::path> take();
    // Makes the mark `path`: a new empty file, never one that exists or a link.
    static Status make(const std::filesystem::path& path);
};

}  // namespace kestrine
