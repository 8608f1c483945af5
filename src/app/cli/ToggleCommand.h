#pragma once

#include <ostream>

#include "app/cli/Command.h"

namespace kestrine {

class HttpClient;
class ListenerTable;

// `kestrine toggle`: opens or closes the running app's panel. Where the desktop lets no program grab
// keys for itself (Wayland), users bind this command in the desktop's own shortcut settings.
Command makeToggleCommand();

// The request behind it, sent with the user's hook token to the app serving on `port`, only when the
// listeners there are this user's (as `table` tells); 0 when the app toggled its panel, 1 (with the
// reason on `err`) when the port is another user's, nothing answered or the answer was a refusal.
int togglePanel(HttpClient& http, const ListenerTable& table, unsigned short port, std::ostream& err);

}  // namespace kestrine
