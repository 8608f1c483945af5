// What tmux prints for list-panes: whatever a folder name or a forged line makes of it.
#include <cstdint>

#include "FuzzSupport.h"
#include "core/terminal/TmuxBackend.h"

using namespace kestrine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string listing = fuzz::text(data, size);
    for (const TmuxBackend::Pane& pane : TmuxBackend::parsePanes("/tmp/tmux-0/default", listing)) {
        fuzz::require(!pane.id.empty() && pane.id.front() == '%', "a pane id starts with %");
        for (const std::string* field : {&pane.id, &pane.tty, &pane.windowId, &pane.path})
            fuzz::require(field->find('\n') == std::string::npos, "no field spans lines");
    }
    return 0;
}
