#pragma once

#include <string>
#include <string_view>

namespace kestrine {

// What a reply field sends: the typed text without the spaces and tabs around it. Line breaks
// inside and at the ends are the user's and stay.
class ReplyText {
public:
    static std::string trimmed(std::string_view text);
    // A text of spaces and tabs only is never sent.
    static bool canSend(std::string_view text) { return !trimmed(text).empty(); }
};

}  // namespace kestrine
