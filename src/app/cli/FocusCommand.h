#pragma once

#include "app/cli/Command.h"

namespace kestrine {

// `kestrine focus [--cwd DIR] [--transcript PATH]`: brings the terminal where the agent runs to the
// front.
Command makeFocusCommand();

}  // namespace kestrine
