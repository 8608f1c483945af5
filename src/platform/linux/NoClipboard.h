#pragma once

#include "core/terminal/Clipboard.h"

namespace kestrine {

// The clipboard of a process without a display (the command line on Linux). Nothing on such a system
// reads the clipboard for the bridge (only AppleScript terminals do), so it holds no text and writes
// are dropped.
class NoClipboard final : public Clipboard {
public:
    std::optional<std::string> text() const override;
    void clear() override;
    void setText(const std::string& text) override;
};

}  // namespace kestrine
