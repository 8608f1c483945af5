#pragma once

#include "core/terminal/Clipboard.h"

namespace kestrine {

// The general pasteboard through pbpaste and pbcopy, for a process without a window system
// connection of its own (the command line).
class PasteboardClipboard final : public Clipboard {
public:
    std::optional<std::string> text() const override;
    void clear() override;
    void setText(const std::string& text) override;
};

}  // namespace kestrine
