#pragma once

#include <filesystem>

#include "core/transcript/ByteSource.h"
#include "core/util/RegularFile.h"

namespace kestrine {

// A transcript file opened for reading: only a regular file opens, and opening never waits (a path
// naming a FIFO must not stall the thread that asks). A file that did not open holds no bytes.
class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::filesystem::path& path);

    const RegularFile& file() const { return file_; }

    off_t size() const override;
    bool readAt(char* buffer, std::size_t count, off_t offset) const override;

private:
    RegularFile file_;
};

}  // namespace kestrine
