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
    // Puts `replacement` at `installed` and runs `whenInPlace`. When any step fails, or
    // `whenInPlace` does, the installed bundle is moved back and the failure returned. On success the
    // old bundle is deleted (a failure to delete it is ignored) and `replacement` no longer exists.
    static Status replace(const std::filesystem::path& replacement, const std::filesystem::path& installed,
                          const std::function<Status()>& whenInPlace);
};

}  // namespace kestrine
