/*
 * Finds the user's folders from the environment and checks whether files, folders and abstract
 * sockets belong to the user running the program. The folder lookups start from home(), except
 * that a set XDG_CONFIG_HOME takes its place for the configuration folder; they only build paths
 * and create nothing. The ownership checks compare with the real user id and answer false when a
 * system call fails.
 */
#include "core/util/Paths.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace kestrine {
namespace {

// An empty variable counts as unset; otherwise an empty XDG_CONFIG_HOME would give the relative
// path "kestrine".
const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return (value && *value) ? value : nullptr;
}

}  // namespace

std::filesystem::path Paths::home() {
    if (const char* home = nonEmptyEnv("HOME"))
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::filesystem::path Paths::configDir() {
    if (const char* config = nonEmptyEnv("XDG_CONFIG_HOME"))
        return std::filesystem::path(config) / "kestrine";
    return home() / ".config" / "kestrine";
}

std::filesystem::path Paths::claudeDir() {
    return home() / ".claude";
}

namespace {

bool ownedByUser(const std::filesystem::path& path, bool wantSocket) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || info.st_uid != ::getuid())
        return false;
    return wantSocket ? S_ISSOCK(info.st_mode) : S_ISDIR(info.st_mode);
}

}  // namespace

bool Paths::isOwnSocket(const std::filesystem::path& path) {
    return ownedByUser(path, true);
}

bool Paths::isOwnFolder(const std::filesystem::path& path) {
    return ownedByUser(path, false);
}

bool Paths::isOwnAbstractSocket(const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name follows a leading zero byte and is not terminated.
    if (name.empty() || name.size() + 1 > sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // Non-blocking: a server whose queue is full (one that accepts nothing) refuses at once instead of
    // holding the caller until it accepts.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // Each byte counted here belongs to an abstract name, so the length must stop right after it.
    // Passing the size of the whole structure would ask for a different name, padded with zero
    // bytes.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ucred peer{};
    socklen_t size = sizeof peer;
    // The order matters: the peer's credentials exist only once the connection is made.
    const bool own = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                     ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
    ::close(fd);
    return own;
}

}  // namespace kestrine
