#include "core/update/Relaunch.h"

#include "core/util/ProcessRunner.h"

namespace kestrine {

Status Relaunch::after(int pid, const std::filesystem::path& program, const std::string& shell) {
    // The outer shell only puts the waiting one in the background and exits at once.
    const ProcessRunner::Result started =
        ProcessRunner::run({shell, "-c", script, "sh", std::to_string(pid), program.string()});
    if (!started.succeeded())
        return Status::failure("Could not start the new version of Kestrine after this one quits");
    return Status::success();
}

}  // namespace kestrine
