#pragma once

#include "platform/macos/Clipboard.h"

namespace kestrine {

// The general pasteboard through pbpaste and pbcopy: the same for the app and the command line, which
// has no window system connection of its own.
class PasteboardClipboard final : public Clipboard {
public:
    std::optional<std::string> text() const override;
    void clear() override;
    void setText(const std::string& text) override;
};

}  // namespace kestrine
