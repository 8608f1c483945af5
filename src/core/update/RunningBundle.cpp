/*
 * Works out which bundle a program belongs to and whether this user may replace it. locate passes
 * the target of /proc/self/exe to ofExecutable, which compares path parts without touching the
 * disk; isReplaceable does look at the files.
 */
#include "core/update/RunningBundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace kestrine {
namespace {

// lstat does not follow links, so a symbolic link to a folder is refused.
bool ownAndWritable(const std::filesystem::path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::optional<std::filesystem::path> RunningBundle::locate() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return ofExecutable(executable);
}

std::optional<std::filesystem::path> RunningBundle::ofExecutable(const std::filesystem::path& executable) {
    // "/opt/Kestrine.app/bin/kestrine" gives "/opt/Kestrine.app"; "/usr/bin/kestrine" gives
    // "/usr", whose name does not match.
    const std::filesystem::path bundle = executable.parent_path().parent_path();
    if (bundle.filename() != folderName || executable.lexically_relative(bundle) != programPath)
        return std::nullopt;
    return bundle;
}

bool RunningBundle::isReplaceable(const std::filesystem::path& bundle) {
    std::error_code error;
    return std::filesystem::is_regular_file(bundle / programPath, error) && ownAndWritable(bundle) &&
           ownAndWritable(bundle.parent_path());
}

}  // namespace kestrine
