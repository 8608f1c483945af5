/*
 * Serves reads from a view of bytes in memory, copying the whole requested range or nothing.
 */
#include "core/transcript/MemorySource.h"

#include <cstring>

namespace kestrine {

off_t MemorySource::size() const {
    return static_cast<off_t>(bytes_.size());
}

bool MemorySource::readAt(char* buffer, std::size_t count, off_t offset) const {
    // Compared by subtraction, since offset plus count could wrap round.
    if (offset < 0 || static_cast<std::size_t>(offset) > bytes_.size() ||
        count > bytes_.size() - static_cast<std::size_t>(offset))
        return false;
    if (count > 0)
        std::memcpy(buffer, bytes_.data() + offset, count);
    return true;
}

}  // namespace kestrine
