/*
 * Answers false to everything without looking at the argument, so callers must go by the result.
 */
#include "platform/linux/LinuxWorkspace.h"

namespace kestrine {

bool LinuxWorkspace::isRunning(const std::string&) const {
    return false;
}

bool LinuxWorkspace::activate(const std::string&) {
    return false;
}

bool LinuxWorkspace::openApplication(const std::string&) {
    return false;
}

}  // namespace kestrine
