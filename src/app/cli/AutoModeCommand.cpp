/*
 * Builds the auto-mode command by handing SetupCommand its on and off actions and a probe that
 * gives the current state as a word.
 */
#include "app/cli/AutoModeCommand.h"

#include "app/cli/SetupCommand.h"
#include "core/setup/AutoModeInstaller.h"

namespace kestrine {

Command makeAutoModeCommand() {
    return SetupCommand::make(
        "auto-mode", "turn Claude Code's auto permission mode on or off (~/.claude/settings.local.json)",
        {{"on", AutoModeInstaller::enable}, {"off", AutoModeInstaller::disable}},
        [] { return AutoModeInstaller::isEnabled() ? "on" : "off"; });
}

}  // namespace kestrine
