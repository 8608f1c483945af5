#include "app/cli/HooksCommand.h"

#include "app/cli/SetupCommand.h"
#include "core/setup/HookInstaller.h"

namespace kestrine {

Command makeHooksCommand() {
    return SetupCommand::make("hooks", "add, remove or check Kestrine's hooks in ~/.claude/settings.json",
                              {{"install", HookInstaller::install}, {"uninstall", HookInstaller::uninstall}},
                              [] { return HookInstaller::isInstalled() ? "installed" : "not installed"; });
}

}  // namespace kestrine
