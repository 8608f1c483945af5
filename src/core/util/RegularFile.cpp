#include "core/util/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrine {

RegularFile::RegularFile(const std::filesystem::path& path)
    // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a writer; the type test
    // below then refuses it. On a regular file the flag changes nothing.
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    if (::fstat(fd_, &info_) != 0) {
        error_ = errno;
    } else if (S_ISREG(info_.st_mode)) {
        return;
    }
    ::close(fd_);
    fd_ = -1;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::string RegularFile::failure() const {
    if (isOpen())
        return {};
    return error_ != 0 ? std::strerror(error_) : "not a regular file";
}

bool RegularFile::readAt(char* buffer, std::size_t size, off_t offset) const {
    while (size > 0) {
        const ssize_t n = ::pread(fd_, buffer, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer += n;
        offset += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool RegularFile::readRest(std::string& content) const {
    // Plain read(2) calls, each checked: a stream would turn an I/O error into a short, "successful"
    // read.
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0)
            content.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0)
            return true;
        else if (errno != EINTR)
            return false;
    }
}

}  // namespace kestrine
