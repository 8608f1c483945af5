#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "core/util/Status.h"

namespace kestrine {

// Starts the new program once the old one has gone, so that the two never run side by side (both
// would want the hook port), and keeps the version before it until the new one has started once.
//
// A new version that cannot start cannot repair anything itself, so the shell that starts it watches:
// it hands the program the path of a mark to make (UpdateStartMark) and waits for it. When the program
// ends or the time is up before the mark appears, the shell stops the program, puts the previous
// bundle back and starts that instead, telling it which release did not start. Once the mark appears,
// the previous bundle is deleted.
class Relaunch {
public:
    // The shell that waits and watches. Every path and number reaches it as a positional parameter,
    // never inside its text: $1 the process to wait for, $2 the bundle, $3 the program's path inside
    // it, $4 where the previous bundle lies ("$4.started" is the mark, "$4.failed" holds a failed
    // version while the previous one goes back), $5 how many checks of 0.2 seconds the new version has
    // to make its mark, $6 the new version's line ("Kestrine 1.9.13 (43)") for the previous one to
    // tell the user.
    static constexpr const char* script =
        "(while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done\n"
        " KESTRINE_UPDATE_STARTED=\"$4.started\" \"$2/$3\" &\n"
        " new=$!\n"
        " checks=0\n"
        " while [ ! -e \"$4.started\" ] && kill -0 \"$new\" 2>/dev/null && [ \"$checks\" -lt \"$5\" ]; do\n"
        "  sleep 0.2\n"
        "  checks=$((checks + 1))\n"
        " done\n"
        " if [ -e \"$4.started\" ]; then rm -rf \"$4\" \"$4.started\"; exit 0; fi\n"
        // kill -0 first: no signal for a program that has ended. A shell such as dash reaps its
        // child only while it waits, so until then the number cannot pass to another process.
        " kill -0 \"$new\" 2>/dev/null && kill \"$new\"\n"
        " checks=0\n"
        " while kill -0 \"$new\" 2>/dev/null && [ \"$checks\" -lt 25 ]; do sleep 0.2; checks=$((checks + "
        "1)); done\n"
        " kill -0 \"$new\" 2>/dev/null && kill -9 \"$new\"\n"
        " mv \"$2\" \"$4.failed\" && mv \"$4\" \"$2\" && rm -rf \"$4.failed\"\n"
        " export KESTRINE_UPDATE_DID_NOT_START=\"$6\"\n"
        " exec \"$2/$3\") </dev/null >/dev/null 2>&1 &";

    // Leaves the watching shell behind for the new version `release` (its version line) now at
    // `bundle`, whose previous version lies at `previous`, once process `pid` has ended. The new
    // version has `startLimit` to make its mark. The shell is nobody's child by then (it belongs to the
    // system's reaper), so it outlives this process and leaves no zombie. `shell` is the shell to run it
    // with.
    static Status after(int pid, const std::filesystem::path& bundle, const std::filesystem::path& previous,
                        const std::string& release, std::chrono::milliseconds startLimit,
                        const std::string& shell = "/bin/sh");
};

}  // namespace kestrine
