/*
 * Feeds AppleScript source to a child process and folds its launch, exit status and printed text
 * into one Result.
 */
#include "platform/macos/OsascriptScriptRunner.h"

#include "core/util/ProcessRunner.h"
#include "core/util/Text.h"

namespace kestrine {

OsascriptScriptRunner::OsascriptScriptRunner(std::string program) : program_(std::move(program)) {}

ScriptRunner::Result OsascriptScriptRunner::run(const std::string& source) {
    // "-" makes osascript read the program from standard input.
    const ProcessRunner::Result result = ProcessRunner::run({program_, "-"}, source);
    if (!result.launched)
        return Result{false, "could not start " + program_};
    if (result.exitCode != 0)
        return Result{false, "osascript exited with status " + std::to_string(result.exitCode)};
    // A returned boolean arrives as printed text: "true\n" is trimmed and gives true. Any other
    // output, even none, gives false with an empty error.
    return Result{Text::trimWhitespaceAndNewlines(result.output) == "true", {}};
}

}  // namespace kestrine
