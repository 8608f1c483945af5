/*
 * Parses the options and the one text to type, hands them to the terminal bridge, and runs the
 * queue until the bridge reports the outcome. Usage errors exit with 2 before a terminal is set
 * up; a text that no terminal took exits with 1. CommandLineTerminal, which the focus command uses
 * too, ties the queue, the clock and the bridge together.
 */
#include "app/cli/SendTextCommand.h"

#include <filesystem>
#include <optional>

#include "platform/PlatformFactory.h"

namespace kestrine {
namespace {

constexpr const char* kUsage =
    "usage: kestrine send-text [--cwd DIR] [--transcript PATH] [--then TEXT] TEXT\n";

int run(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
    std::string cwd, transcript;
    std::optional<std::string> then;
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        const bool takesValue = word == "--cwd" || word == "--transcript" || word == "--then";
        if (takesValue) {
            if (i + 1 == args.size()) {
                err << "kestrine send-text: " << word << " needs a value\n" << kUsage;
                return 2;
            }
            // The next word is taken as it is, even when it starts with a dash: `--then --` makes
            // "--" the second text.
            const std::string& value = args[++i];
            if (word == "--cwd")
                cwd = value;
            else if (word == "--transcript")
                transcript = value;
            else
                then = value;
        } else if (word == "--") {
            // Everything after "--" is text, so `send-text -- -x` types "-x" where a bare "-x"
            // would be an unknown option.
            texts.insert(texts.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (word.size() > 1 && word.front() == '-') {
            err << "kestrine send-text: unknown option '" << word << "'\n" << kUsage;
            return 2;
        } else {
            texts.push_back(word);
        }
    }
    // Exactly one text is accepted: `send-text hello world` without quotes gives two and is
    // refused.
    if (texts.size() != 1) {
        err << kUsage;
        return 2;
    }
    if (cwd.empty()) {
        std::error_code error;
        cwd = std::filesystem::current_path(error).string();
    }

    CommandLineTerminal terminal;
    bool finished = false, taken = false;
    // Writes to locals by reference, so run() must not return before this has been called;
    // runUntil() below sees to that.
    const auto done = [&](bool ok) {
        taken = ok;
        finished = true;
    };
    // Tests whether --then was given, not whether its text is empty: `--then ""` still takes the
    // two-step path.
    if (then)
        terminal.bridge->sendTextTwoStep(texts.front(), *then, {cwd, transcript, std::nullopt}, done);
    else
        terminal.bridge->sendText(texts.front(), {cwd, transcript, std::nullopt}, done);
    // The terminal works on threads of its own; its outcome, the delay before the second text (and, on
    // the Mac, the clipboard restore) come through the queue.
    terminal.queue.runUntil([&] { return finished; });
    if (!taken) {
        err << "kestrine send-text: no terminal took the text (no tmux pane or terminal tab running the "
               "agent "
               "was found)\n";
        return 1;
    }
    return 0;
}

}  // namespace

// The bridge is built from `queue` and `clock`, so both must stay declared before it in the
// struct: members are constructed in that order.
CommandLineTerminal::CommandLineTerminal() : bridge(PlatformFactory::makeTerminalBridge(queue, clock)) {}

Command makeSendTextCommand() {
    return Command{"send-text", "send-text [--cwd DIR] [--transcript PATH] [--then TEXT] TEXT",
                   "type TEXT into the terminal where the agent runs", run};
}

}  // namespace kestrine
