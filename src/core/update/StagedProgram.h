#pragma once

#include <chrono>
#include <filesystem>

#include "core/util/Status.h"

namespace kestrine {

struct ReleaseManifest;

// The program of an unpacked release, tried before it takes the installed one's place. A signed
// release can still fail to run here (linked against a library this system lacks, built for another
// processor); installed, it would leave the user with no working copy at all.
class StagedProgram {
public:
    // Runs `bundle`'s program with "--version" and expects it to end within `timeout`, successfully,
    // printing the version line of the release `manifest` describes. The failure says why for people.
    static Status check(const std::filesystem::path& bundle, const ReleaseManifest& manifest,
                        std::chrono::milliseconds timeout);
};

}  // namespace kestrine
