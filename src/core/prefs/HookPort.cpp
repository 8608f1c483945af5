/*
 * Reads the hook server's port from a given preferences suite or from the shared one.
 */
#include "core/prefs/HookPort.h"

#include "core/prefs/AppDefaults.h"

namespace kestrine {

unsigned short HookPort::from(const AppDefaults& defaults) {
    // The cast loses nothing, as the preference's range is 1 to 65535: a stored 70000 reads as the
    // fallback, 19485.
    return static_cast<unsigned short>(defaults.get(prefs::hookPort));
}

unsigned short HookPort::current() {
    return from(AppDefaults::shared());
}

}  // namespace kestrine
