/*
 * Fills the shape of SetupCommand::make with the StatuslineInstaller calls; the status is a plain
 * yes or no, without the outdated state that `hooks` reports.
 */
#include "app/cli/StatuslineCommand.h"

#include "app/cli/SetupCommand.h"
#include "core/setup/StatuslineInstaller.h"

namespace kestrine {

Command makeStatuslineCommand() {
    return SetupCommand::make(
        "statusline", "add, remove or check Kestrine's status-line script for Claude Code",
        {{"install", StatuslineInstaller::install}, {"uninstall", StatuslineInstaller::uninstall}},
        [] { return StatuslineInstaller::isInstalled() ? "installed" : "not installed"; });
}

}  // namespace kestrine
