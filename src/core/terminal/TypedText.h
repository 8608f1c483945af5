#pragma once

#include <string>
#include <string_view>

namespace kestrine {

// What may be typed into an agent's terminal, and how it shows in the log.
class TypedText {
public:
    // The text without control characters other than line feed and tab: an escape sequence (the end
    // of a bracketed paste among them) or a carriage return would reach the agent's screen as keys.
    // Covers C0, DEL and the C1 controls written in UTF-8.
    static std::string typeable(std::string_view text);
    // The text on one line: line feed, carriage return and tab as \n, \r and \t, any other control
    // byte as \xNN, so that no text can start a line of its own in the log.
    static std::string oneLine(std::string_view text);
};

}  // namespace kestrine
