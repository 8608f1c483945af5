#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrine {

// The key presses the bridge may send to an agent's terminal. The names are a fixed vocabulary
// ("0".."9", "Enter", "Up", "Down", "Left", "Right", "Tab", "Escape", "Space", "BTab" for
// shift+tab) that every backend maps to real keys; nothing outside it is ever passed on, so a key can
// never be read as an option, a command or literal text by the program that delivers it.
class TerminalKeys {
public:
    static bool isKnown(std::string_view key);
    // The first key outside the vocabulary, or nothing when every key is known.
    static std::optional<std::string> firstUnknown(const std::vector<std::string>& keys);
    // The keys on one line for the log: "2 Enter"; each key is shown with its control characters
    // escaped, so that a refused key cannot break the line.
    static std::string describe(const std::vector<std::string>& keys);
    // The text that types the same thing where only text can be sent: one or more digits, optionally
    // followed by a final "Enter" (which the text path presses anyway). Nothing for other sequences.
    static std::optional<std::string> asDigitText(const std::vector<std::string>& keys);
    // What a terminal sends its program when the keys are pressed, for terminals that take input
    // bytes rather than key names ("\x1b[B" for Down, "\r" for Enter); nothing when a key is
    // outside the vocabulary.
    static std::optional<std::string> inputBytes(const std::vector<std::string>& keys);
};

}  // namespace kestrine
