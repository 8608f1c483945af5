#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kestrine {

// One subcommand of `kestrine` that works without a display (set-up, diagnostics, typing into a
// terminal). `run` gets the words after the command's name and returns the process exit code.
struct Command {
    std::string name;
    std::string usage;    // e.g. "hooks install|uninstall|status"
    std::string summary;  // one line for --help
    std::function<int(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)> run;
};

}  // namespace kestrine
