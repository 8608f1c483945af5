#pragma once

#include "app/cli/Command.h"

namespace kestrine {

// `kestrine transcript PATH`: prints, as JSON, what the app reads from a session transcript, for
// finding out why the panel does or does not offer the agent's question.
Command makeTranscriptCommand();

}  // namespace kestrine
