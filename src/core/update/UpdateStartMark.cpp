#include "core/update/UpdateStartMark.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kestrine {

std::optional<std::filesystem::path> UpdateStartMark::take() {
    const char* value = std::getenv(variable);
    std::optional<std::filesystem::path> mark;
    if (value && *value)
        mark = value;
    ::unsetenv(variable);
    return mark;
}

Status UpdateStartMark::make(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Status::failure("Could not tell the update that this version started (" + path.string() +
                               "): " + std::strerror(errno));
    ::close(fd);
    return Status::success();
}

}  // namespace kestrine
