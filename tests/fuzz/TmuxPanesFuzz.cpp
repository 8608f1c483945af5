// What tmux prints for list-panes, and whatever a forged line makes of it.
#include <cstdint>

#include "FuzzSupport.h"
#include "core/terminal/TmuxBackend.h"

using namespace kestrine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string listing = fuzz::text(data, size);
    // The socket path is fixed, so only the listing varies from input to input.
    for (const TmuxBackend::Pane& pane : TmuxBackend::parsePanes("/tmp/tmux-0/default", listing)) {
        // The size is tested first because front() on an empty string is undefined. A bare "%" has
        // size 1 and fails as well, since an id needs something after the sign.
        fuzz::require(pane.id.size() > 1 && pane.id.front() == '%', "a pane id starts with %");
        fuzz::require(pane.tty.rfind("/dev/", 0) == 0, "a pane's device is under /dev");
        for (const std::string* field : {&pane.id, &pane.tty, &pane.windowId, &pane.sessionId}) {
            fuzz::require(field->find('\n') == std::string::npos && field->find('\t') == std::string::npos,
                          "no field spans lines or holds a separator");
        }
    }
    return 0;
}
