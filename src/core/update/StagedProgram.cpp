/*
 * Runs the unpacked program once with "--version" and turns each way this can go wrong into its
 * own message. The checks go from the start of the process to its exit status to its output, so
 * the output counts only after a clean exit.
 */
#include "core/update/StagedProgram.h"

#include "core/prefs/AppVersion.h"
#include "core/update/ReleaseManifest.h"
#include "core/update/RunningBundle.h"
#include "core/util/ProcessRunner.h"

namespace kestrine {
namespace {

// 10000 ms reads "10 seconds", 1500 ms reads "1500 ms".
std::string duration(std::chrono::milliseconds span) {
    if (span.count() % 1000 == 0)
        return std::to_string(span.count() / 1000) + " seconds";
    return std::to_string(span.count()) + " ms";
}

}  // namespace

Status StagedProgram::check(const std::filesystem::path& bundle, const ReleaseManifest& manifest,
                            std::chrono::milliseconds timeout) {
    const std::string refused = "The update was not installed: its program ";
    const ProcessRunner::Result result = ProcessRunner::run(
        {(bundle / RunningBundle::programPath).string(), "--version"}, std::nullopt, timeout);
    if (!result.launched)
        return Status::failure(refused + "cannot be started on this system");
    // Must come before the general test for a non-zero status, which would also match -1.
    if (result.exitCode == -1)
        return Status::failure(refused + "did not answer \"--version\" within " + duration(timeout) +
                               ", or was killed");
    if (result.exitCode != 0)
        return Status::failure(refused + "does not start on this system (\"--version\" ended with status " +
                               std::to_string(result.exitCode) + ")");
    const std::string expected = AppVersion::line(manifest.version, manifest.build);
    // Only the first line counts. Without a line break find returns npos and substr takes the
    // whole output.
    const std::string said = result.output.substr(0, result.output.find('\n'));
    // The whole line is compared; the cut to 200 bytes only keeps the message short.
    if (said != expected)
        return Status::failure(refused + "reports \"" + said.substr(0, 200) + "\" instead of \"" + expected +
                               "\"");
    return Status::success();
}

}  // namespace kestrine
