/*
 * Fills in the positional parameters of the watching script and starts it through an outer shell.
 * Success means only that this shell did its part; whether the new version starts is settled
 * later, in the background.
 */
#include "core/update/Relaunch.h"

#include <string_view>

#include "core/update/RunningBundle.h"
#include "core/update/UpdateStartMark.h"
#include "core/util/ProcessRunner.h"

namespace kestrine {

static_assert(std::string_view(Relaunch::script).find(UpdateStartMark::variable) != std::string_view::npos &&
                  std::string_view(Relaunch::script).find(UpdateStartMark::failedVariable) !=
                      std::string_view::npos,
              "the shell hands the programs it starts their values under the names they read");

Status Relaunch::after(int pid, const std::filesystem::path& bundle, const std::filesystem::path& previous,
                       const std::string& release, std::chrono::milliseconds startLimit,
                       const std::string& shell) {
    // Rounds up to whole checks of 0.2 seconds, so the limit is not cut short: 1000 ms gives 1199
    // / 200 = 5 checks, 1001 ms gives 6.
    const long checks = static_cast<long>((startLimit.count() + 199) / 200);
    // The outer shell only puts the watching one in the background and exits at once.
    const ProcessRunner::Result started =
        ProcessRunner::run({shell, "-c", script, "sh", std::to_string(pid), bundle.string(),
                            RunningBundle::programPath, previous.string(), std::to_string(checks), release});
    if (!started.succeeded())
        return Status::failure("Could not start the new version of Kestrine after this one quits");
    return Status::success();
}

}  // namespace kestrine
