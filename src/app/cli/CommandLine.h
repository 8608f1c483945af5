#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli/Command.h"

namespace kestrine {

// The words `kestrine` understands before it starts the app: --version, --help and the subcommands.
class CommandLine {
public:
    // Every subcommand, in the order --help lists them.
    static const std::vector<Command>& commands();

    // The exit code when `args` (argv without the program name) named something to do here; absent
    // when the app itself should start.
    static std::optional<int> run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

    static void printHelp(std::ostream& out);
};

}  // namespace kestrine
