#pragma once

#include <ostream>

#include "app/cli/Command.h"

namespace kestrine {

class HttpClient;

// `kestrine toggle`: opens or closes the running app's panel. Where the desktop lets no program grab
// keys for itself (Wayland), users bind this command in the desktop's own shortcut settings.
Command makeToggleCommand();

// The request behind it, sent to the app serving on `port` with the user's hook token; 0 when the app
// toggled its panel, 1 (with the reason on `err`) when nothing answered or the answer was a refusal.
int togglePanel(HttpClient& http, unsigned short port, std::ostream& err);

}  // namespace kestrine
