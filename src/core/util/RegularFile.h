#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string>

namespace kestrine {

// A file a user controls, opened for reading. Only a regular file opens, and opening never waits: a
// FIFO planted at the path would hold the reading thread until someone writes to it, and a device
// could be read without end. Every reader of a user's file (settings, preferences, transcripts,
// kitty.conf, ...) opens it through this one guard.
class RegularFile {
public:
    explicit RegularFile(const std::filesystem::path& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // False when the file is missing, unreadable or not a regular file.
    bool isOpen() const { return fd_ >= 0; }
    bool isMissing() const { return error_ == ENOENT; }
    // Something other than a regular file is at the path (a folder, a FIFO, a device, ...).
    bool isNotRegular() const { return fd_ < 0 && error_ == 0; }
    // What fstat said of what is at the path (also when it was refused for its type).
    const struct stat& info() const { return info_; }
    // Why it did not open, for people: the system's word, or "not a regular file".
    std::string failure() const;

    // Reads exactly `size` bytes at `offset`; false on an error or a short read.
    bool readAt(char* buffer, std::size_t size, off_t offset) const;
    // Reads from the current position to the end; false on an error.
    bool readRest(std::string& content) const;

private:
    int fd_ = -1;
    int error_ = 0;  // errno of a failed open or fstat; 0 when it opened or was refused for its type
    struct stat info_ {};
};

}  // namespace kestrine
