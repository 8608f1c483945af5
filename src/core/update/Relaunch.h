#pragma once

#include <filesystem>
#include <string>

#include "core/util/Status.h"

namespace kestrine {

// Starts the new program once the old one has gone, so that the two never run side by side (both
// would want the hook port).
class Relaunch {
public:
    // The shell that waits; the process and the program reach it as its positional parameters
    // ($1, $2), never inside its text.
    static constexpr const char* script =
        "(while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; exec \"$2\") </dev/null >/dev/null 2>&1 &";

    // Leaves a shell behind that checks every 0.2 seconds whether process `pid` still runs and then
    // starts `program`. The shell is nobody's child by then (it belongs to the system's reaper), so
    // it outlives this process and leaves no zombie. `shell` is the shell to run it with.
    static Status after(int pid, const std::filesystem::path& program, const std::string& shell = "/bin/sh");
};

}  // namespace kestrine
