// What `kitty @ ls` and `wezterm cli list --format json` print, and whatever another program that
// answers on their socket makes of it.
#include <cstdint>

#include "FuzzSupport.h"
#include "core/terminal/KittyBackend.h"
#include "core/terminal/WezTermBackend.h"

using namespace kestrine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string listing = fuzz::text(data, size);
    if (const auto foreground = KittyBackend::foregroundOf(listing, "3")) {
        for (int pid : *foreground)
            fuzz::require(pid >= 0, "a foreground process id is never negative");
    }
    WezTermBackend::ttyOf(listing, "7");
    return 0;
}
