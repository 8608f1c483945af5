#pragma once

#include <sys/types.h>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/Status.h"

namespace kestrine {

// Reads and replaces whole files without ever leaving a half-written one behind.
class AtomicFile {
public:
    // The file's bytes; absent when it does not exist. Any other failure, a path that holds no regular
    // file among them (see RegularFile), is reported in `error`.
    static std::optional<std::string> read(const std::filesystem::path& path, Status* error = nullptr);

    // What a symbolic link at the path means to write().
    enum class Links {
        follow,   // the link stays and the file it points to is replaced (a settings file in dotfiles)
        replace,  // the link itself is replaced and what it points to is never touched
    };
    struct Options {
        mode_t mode = 0600;    // the mode of a new file, or of one that replaces a link
        bool keepMode = true;  // an existing file keeps its own mode; false: it gets `mode` as well
        Links links = Links::follow;
    };

    // Writes `content` to a temporary file in the folder of the file to replace, gives it its mode,
    // flushes it to disk and renames it into place. On failure the old file is intact.
    static Status write(const std::filesystem::path& path, std::string_view content, Options options);
    static Status write(const std::filesystem::path& path, std::string_view content);

    // The path with every symbolic link of the last component followed (the target may not exist yet).
    static std::filesystem::path resolveLinks(const std::filesystem::path& path);
};

}  // namespace kestrine
