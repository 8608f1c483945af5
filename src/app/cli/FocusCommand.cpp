/*
 * Parses the two options, then asks the terminal bridge to focus the agent's tab and waits for its
 * answer. The bridge reports through a callback, so run() drives the terminal's queue until that
 * callback has set `finished`; `found` then decides between exit code 0 and 1.
 */
#include "app/cli/FocusCommand.h"

#include <filesystem>

#include "app/cli/SendTextCommand.h"

namespace kestrine {
namespace {

constexpr const char* kUsage = "usage: kestrine focus [--cwd DIR] [--transcript PATH]\n";

int run(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
    std::string cwd, transcript;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // An option as the last word has no value, and `args[++i]` would read past the end, so it
        // is refused along with unknown words.
        if ((word != "--cwd" && word != "--transcript") || i + 1 == args.size()) {
            err << kUsage;
            return 2;
        }
        (word == "--cwd" ? cwd : transcript) = args[++i];
    }
    if (cwd.empty()) {
        // The error_code form does not throw when the folder cannot be read; `cwd` then stays
        // empty.
        std::error_code error;
        cwd = std::filesystem::current_path(error).string();
    }

    CommandLineTerminal terminal;
    bool finished = false, found = false;
    terminal.bridge->focusTerminalTab({cwd, transcript, std::nullopt}, [&](bool ok) {
        found = ok;
        finished = true;
    });
    terminal.queue.runUntil([&] { return finished; });
    if (!found) {
        err << "kestrine focus: no terminal of the agent was found (no tmux pane or terminal tab running "
               "it)\n";
        return 1;
    }
    return 0;
}

}  // namespace

Command makeFocusCommand() {
    return Command{"focus", "focus [--cwd DIR] [--transcript PATH]",
                   "bring the terminal where the agent runs to the front", run};
}

}  // namespace kestrine
