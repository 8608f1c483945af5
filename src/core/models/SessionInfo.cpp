/*
 * Extracts the last component of a slash-separated path.
 */
#include "core/models/SessionInfo.h"

namespace kestrine {

std::string lastPathComponent(const std::string& path) {
    std::size_t end = path.size();
    // Stopping at one character keeps "///" as "/" and leaves an empty path unindexed.
    while (end > 1 && path[end - 1] == '/')
        --end;
    if (end == 0)
        return "";
    const std::string trimmed = path.substr(0, end);
    if (trimmed == "/")
        return "/";
    const std::size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace kestrine
