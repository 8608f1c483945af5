/*
 * Builds the `hooks` command from the shape in SetupCommand::make: two change words that call
 * HookInstaller, and a status text chosen from HookInstaller::state(). The state and the port are
 * read when the status callback runs, so the answer describes that moment.
 */
#include "app/cli/HooksCommand.h"

#include "app/cli/SetupCommand.h"
#include "core/setup/HookInstaller.h"

namespace kestrine {

Command makeHooksCommand() {
    return SetupCommand::make("hooks", "add, remove or check Kestrine's hooks in ~/.claude/settings.json",
                              {{"install", [] { return HookInstaller::install(); }},
                               {"uninstall", [] { return HookInstaller::uninstall(); }}},
                              []() -> std::string {
                                  // The return type of the lambda is spelled out because the
                                  // branches return both literals and a joined std::string.
                                  // `absent` leaves the switch for the return below it.
                                  switch (HookInstaller::state()) {
                                      case HookInstaller::State::current:
                                          return "installed";
                                      case HookInstaller::State::outdated:
                                          return "installed, but outdated (an earlier token, or an address "
                                                 "other than " +
                                                 HookPort::baseAddress(HookPort::current()) +
                                                 "): run kestrine hooks install";
                                      case HookInstaller::State::absent:
                                          break;
                                  }
                                  return "not installed";
                              });
}

}  // namespace kestrine
