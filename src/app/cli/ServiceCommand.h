#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/cli/Command.h"

namespace kestrine {

// `kestrine service enable|disable|status`: the systemd user units the package ships, which hold the
// hook address while Kestrine is not running and start it on the first hook.
Command makeServiceCommand();

// The command's work, with the systemctl program to run (a name looked up in $PATH, or a path).
int runServiceCommand(const std::string& systemctl, const std::vector<std::string>& args, std::ostream& out,
                      std::ostream& err);

}  // namespace kestrine
