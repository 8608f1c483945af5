#pragma once

#include <filesystem>
#include <string_view>

#include "core/util/Status.h"

namespace kestrine {

// What an update archive may put on disk. Whoever made the archive must not be able to write, or
// point a symbolic link, anywhere but below the folder it is unpacked into.
class UnpackRules {
public:
    // Whether the entry named `name` (its path inside the archive, "/"-separated) stays below the
    // folder it is unpacked into: not empty, not absolute, no ".." among its parts, and not the
    // folder itself (".", "./").
    static Status entryName(std::string_view name);

    // Whether the link entry `name` pointing to `target` stays strictly below the folder, reading the
    // target as written: refused early, before another entry could be written through it. Links on
    // the way are not followed here; `tree` does that.
    static Status linkTarget(std::string_view name, std::string_view target);

    // After unpacking into `root`: only folders, files and symbolic links, and every link leads
    // strictly below `root` once every link on its way is followed (a link to `root` itself would let
    // "link/.." out). Checked on the finished tree, since links unpacked in some order can combine
    // into a way out that none of them is alone.
    static Status tree(const std::filesystem::path& root);
};

}  // namespace kestrine
