/*
 * Decides what a command line asks for before the app starts: run() tries the version and help
 * words first, then the table from commands(), and passes on the chosen command's exit code. Only
 * an empty argument list lets the app start; a first word that matches nothing ends in exit code
 * 2.
 */
#include "app/cli/CommandLine.h"

#include "core/prefs/AppVersion.h"

namespace kestrine {

std::optional<int> CommandLine::run(const std::vector<std::string>& args, std::ostream& out,
                                    std::ostream& err) {
    if (args.empty())
        return std::nullopt;
    const std::string& first = args.front();
    if (first == "--version" || first == "-v") {
        out << AppVersion::line(AppVersion::version, AppVersion::build) << "\n";
        return 0;
    }
    if (first == "--help" || first == "-h" || first == "help") {
        printHelp(out);
        return 0;
    }
    for (const Command& command : commands()) {
        if (command.name == first)
            return command.run(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    }
    err << "kestrine: unknown command '" << first << "'. Run 'kestrine --help' for the list.\n";
    return 2;
}

void CommandLine::printHelp(std::ostream& out) {
    out << "Kestrine " << AppVersion::version << " — a tray companion for Claude Code.\n"
        << "\n"
        << "Usage:\n"
        << "  kestrine                 start the app and its hook server on 127.0.0.1:19485 (hookPort)\n"
        << "  kestrine --version       print the version\n"
        << "  kestrine --help          print this help\n";
    for (const Command& command : commands()) {
        std::string left = "  kestrine " + command.usage;
        // Summaries start after 27 characters, in line with the fixed lines above: "  kestrine
        // doctor" is 17 long and gets 10 spaces. At 27 or more there would be no gap left, so the
        // summary moves to a line of its own.
        if (left.size() < 27)
            left.resize(27, ' ');
        else
            left += "\n" + std::string(27, ' ');
        out << left << command.summary << "\n";
    }
    out << "\n"
        << "Without a display, run the hook server alone with QT_QPA_PLATFORM=offscreen kestrine.\n";
}

}  // namespace kestrine
