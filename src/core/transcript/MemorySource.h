#pragma once

#include <string_view>

#include "core/transcript/ByteSource.h"

namespace kestrine {

// Bytes already in memory, read as a transcript file holding them would be. The bytes are not copied:
// they must outlive the source.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}

    off_t size() const override;
    bool readAt(char* buffer, std::size_t count, off_t offset) const override;

private:
    std::string_view bytes_;
};

}  // namespace kestrine
