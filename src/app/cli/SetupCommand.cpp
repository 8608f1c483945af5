/*
 * Assembles a Command from a table of change words and a status callback. The same table yields
 * the usage text and the dispatch, so the two cannot drift apart.
 */
#include "app/cli/SetupCommand.h"

#include <memory>

namespace kestrine {

Command SetupCommand::make(std::string name, std::string summary, std::vector<Change> changes,
                           std::function<std::string()> status) {
    // For `hooks` this grows to "hooks install|uninstall|status".
    std::string usage = name + " ";
    for (const Change& change : changes)
        usage += change.word + "|";
    usage += "status";

    // `usage` is copied because the original is moved into the Command below, while the error
    // message still needs it at run time.
    auto run = [changes = std::move(changes), status = std::move(status), usage](
                   const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
        if (args.size() == 1) {
            // Tested before the table, so a change whose word is "status" would never run.
            if (args.front() == "status") {
                out << status() << "\n";
                return 0;
            }
            for (const Change& change : changes) {
                if (change.word != args.front())
                    continue;
                if (Status result = change.apply(); !result) {
                    err << result.message() << "\n";
                    return 1;
                }
                out << doneLine << "\n";
                return 0;
            }
        }
        err << "usage: kestrine " << usage << "\n";
        return 2;
    };
    return Command{std::move(name), std::move(usage), std::move(summary), std::move(run)};
}

}  // namespace kestrine
