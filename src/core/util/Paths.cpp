#include "core/util/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace kestrine {
namespace {

const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return (value && *value) ? value : nullptr;
}

}  // namespace

std::filesystem::path Paths::home() {
    if (const char* home = nonEmptyEnv("HOME")) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

std::filesystem::path Paths::configDir() {
    if (const char* config = nonEmptyEnv("XDG_CONFIG_HOME")) return std::filesystem::path(config) / "kestrine";
    return home() / ".config" / "kestrine";
}

std::filesystem::path Paths::claudeDir() { return home() / ".claude"; }

namespace {

bool ownedByUser(const std::filesystem::path& path, bool wantSocket) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || info.st_uid != ::getuid())
        return false;
    return wantSocket ? S_ISSOCK(info.st_mode) : S_ISDIR(info.st_mode);
}

}  // namespace

bool Paths::isOwnSocket(const std::filesystem::path& path) { return ownedByUser(path, true); }

bool Paths::isOwnFolder(const std::filesystem::path& path) { return ownedByUser(path, false); }

}  // namespace kestrine
