#include "core/prefs/HookPort.h"

#include "core/prefs/AppDefaults.h"

namespace kestrine {

unsigned short HookPort::from(const AppDefaults& defaults) {
    const std::optional<std::int64_t> stored = defaults.storedInteger(key);
    if (!stored || *stored < 1 || *stored > 65535)
        return defaultPort;
    return static_cast<unsigned short>(*stored);
}

unsigned short HookPort::current() {
    return from(AppDefaults::shared());
}

}  // namespace kestrine
