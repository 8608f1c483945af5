/*
 * Hands over, once each, the two values an update leaves in the environment, and creates the file
 * that reports a successful start.
 */
#include "core/update/UpdateStartMark.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kestrine {

namespace {

std::optional<std::string> takeVariable(const char* name) {
    const char* value = std::getenv(name);
    std::optional<std::string> taken;
    // An empty variable counts as absent, yet it is still removed. The value is copied before
    // unsetenv, which may invalidate the pointer from getenv.
    if (value && *value)
        taken = value;
    ::unsetenv(name);
    return taken;
}

}  // namespace

std::optional<std::filesystem::path> UpdateStartMark::take() {
    return takeVariable(variable);
}

std::optional<std::string> UpdateStartMark::takeFailedRelease() {
    return takeVariable(failedVariable);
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
