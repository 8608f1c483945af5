#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli/Command.h"

namespace kestrine {

// `kestrine service enable|disable|status`: the systemd user units the package ships, which hold the
// hook address while Kestrine is not running and start it on the first hook.
Command makeServiceCommand();

// The command's work, with the systemctl program to run (a name looked up in $PATH, or a path), the
// hook port, and the user's unit folder (~/.config/systemd/user), where a port other than the usual
// one goes as drop-ins that replace the units' addresses.
int runServiceCommand(const std::string& systemctl, const std::vector<std::string>& args, unsigned short port,
                      const std::filesystem::path& unitFolder, std::ostream& out, std::ostream& err);

}  // namespace kestrine
