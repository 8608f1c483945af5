#pragma once

#include "app/cli/CliMainQueue.h"
#include "app/cli/Command.h"

namespace kestrine {

// `kestrine send-text [--cwd DIR] [--transcript PATH] [--then TEXT] TEXT`: types TEXT into the terminal
// where the agent runs (with --then, a second text 1.5 seconds later), exactly as the panel does.
Command makeSendTextCommand();

// Installs the terminal bridge with this machine's backends and gives the queue its delayed steps run
// on.
CliMainQueue& installCommandLineTerminalBridge();

}  // namespace kestrine
