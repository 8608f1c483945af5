#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "core/util/Status.h"

namespace kestrine {

// Reads and replaces whole files without ever leaving a half-written one behind.
class AtomicFile {
public:
    // The file's bytes; absent when it does not exist. Any other failure is reported in `error`.
    static std::optional<std::string> read(const std::filesystem::path& path, Status* error = nullptr);

    // What a symbolic link at the path means to write().
    enum class Links {
        follow,   // the link stays and the file it points to is replaced (a settings file in dotfiles)
        replace,  // the link itself is replaced and what it points to is never touched
    };

    // Writes `content` to a temporary file in the folder of the file to replace (see Links), flushes
    // it to disk and renames it into place. An existing file keeps its mode; a new one, or one that
    // replaces a link, gets `newFileMode`. On failure the old file is intact.
    static Status write(const std::filesystem::path& path, std::string_view content,
                        mode_t newFileMode = 0600, Links links = Links::follow);

    // The path with every symbolic link of the last component followed (the target may not exist yet).
    static std::filesystem::path resolveLinks(const std::filesystem::path& path);
};

}  // namespace kestrine
