#pragma once

#include <optional>
#include <string>

namespace kestrine {

// The general clipboard, as far as typing into a terminal needs it.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // The current text, or nothing when the clipboard holds no text.
    virtual std::optional<std::string> text() const = 0;
    virtual void clear() = 0;
    virtual void setText(const std::string& text) = 0;
};

}  // namespace kestrine
