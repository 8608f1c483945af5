#include "core/util/Paths.h"

#include <pwd.h>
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

}  // namespace kestrine
