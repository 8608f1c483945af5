/*
 * Passes size and read requests on to a RegularFile, answering zero bytes and failed reads when it
 * is not open.
 */
#include "core/transcript/FileSource.h"

namespace kestrine {

FileSource::FileSource(const std::filesystem::path& path) : file_(path) {}

off_t FileSource::size() const {
    return file_.isOpen() ? file_.info().st_size : 0;
}

bool FileSource::readAt(char* buffer, std::size_t count, off_t offset) const {
    return file_.isOpen() && file_.readAt(buffer, count, offset);
}

}  // namespace kestrine
