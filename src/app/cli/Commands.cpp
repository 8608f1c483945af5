#include "app/cli/CommandLine.h"

namespace kestrine {

// Each command lives in its own file; this table is the one place that lists them.
const std::vector<Command>& CommandLine::commands() {
    static const std::vector<Command> table = {
    };
    return table;
}

}  // namespace kestrine
