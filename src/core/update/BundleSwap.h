#pragma once

#include <filesystem>
#include <functional>

#include "core/util/Status.h"

namespace kestrine {

// Replaces an installed bundle with a new one so that its path always holds one whole bundle: the
// old one or the new one, never a mixture, and the old one exactly as it was when anything fails.
//
// The new bundle is first copied beside the installed one when it lies on another file system (the
// temporary folder often does), so that both moves that matter are renames within one folder: each
// happens entirely or not at all.
class BundleSwap {
public:
    // Puts `replacement` at `installed`. `check` first runs on the replacement where it will run,
    // beside the installed bundle; when it fails nothing is swapped. Then `whenInPlace` runs, given
    // where the old bundle now lies. When any step fails, or `whenInPlace` does, the installed bundle is
    // moved back and the failure returned. On success `replacement` no longer exists and the old
    // bundle stays where `whenInPlace` was told: whoever it handed the path to decides its fate.
    static Status replace(const std::filesystem::path& replacement, const std::filesystem::path& installed,
                          const std::function<Status(const std::filesystem::path& staged)>& check,
                          const std::function<Status(const std::filesystem::path& previous)>& whenInPlace);
};

}  // namespace kestrine
