#pragma once

#include <string>

#include "core/prefs/Preferences.h"

namespace kestrine {

class AppDefaults;

// The TCP port of the hook server (prefs::hookPort), a preference so that a user on a shared machine can move
// when another user's program holds the usual one. The server, the hook entries, `kestrine toggle`, `kestrine
// doctor` and the service's sockets all follow it.
class HookPort {
public:
    static constexpr unsigned short defaultPort = prefs::hookPort.fallback;

    // The stored port; the default when none is stored or the value is no TCP port (1 to 65535).
    static unsigned short from(const AppDefaults& defaults);
    // From the shared suite.
    static unsigned short current();

    // Where the hook entries send to: the numeric address, never "localhost", whose first answer
    // may be ::1, where another user's program may listen.
    static std::string baseAddress(unsigned short port) { return "http://127.0.0.1:" + std::to_string(port); }
};

}  // namespace kestrine
