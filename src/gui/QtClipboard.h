#pragma once

#include "core/terminal/Clipboard.h"

namespace kestrine {

// The desktop clipboard through Qt. Used on the GUI thread only, like every Qt clipboard call.
class QtClipboard final : public Clipboard {
public:
    std::optional<std::string> text() const override;
    void clear() override;
    void setText(const std::string& text) override;
};

}  // namespace kestrine
