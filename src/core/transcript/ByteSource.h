#pragma once

#include <sys/types.h>

#include <cstddef>

namespace kestrine {

// Bytes the transcript readers walk through by offset. The app only ever reads files (FileSource);
// tests and fuzzing hand the same readers a string (MemorySource), so that every path through them runs
// without a file.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // How many bytes there are; nothing for a source that could not be opened.
    virtual off_t size() const = 0;
    // Reads exactly `count` bytes at `offset`; false on an error or a short read.
    virtual bool readAt(char* buffer, std::size_t count, off_t offset) const = 0;
};

}  // namespace kestrine
