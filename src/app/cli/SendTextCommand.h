#pragma once

#include <memory>

#include "app/cli/CliMainQueue.h"
#include "app/cli/Command.h"
#include "core/terminal/TerminalBridge.h"
#include "core/util/Clock.h"

namespace kestrine {

// `kestrine send-text [--cwd DIR] [--transcript PATH] [--then TEXT] TEXT`: types TEXT into the terminal
// where the agent runs (with --then, a second text 1.5 seconds later), exactly as the panel does.
Command makeSendTextCommand();

// The terminal bridge with this machine's backends, for one command: the command runs `queue` until
// the bridge's delayed steps are done. Made afresh for each command, so the environment
// ($TMUX_TMPDIR, ...) is read then.
struct CommandLineTerminal {
    CommandLineTerminal();

    CliMainQueue queue;
    SystemClock clock;
    std::shared_ptr<TerminalBridge> bridge;
};

}  // namespace kestrine
