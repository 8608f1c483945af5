/*
 * Defines which key names may be sent to a terminal: a single digit or one of a small table of
 * named keys, matched exactly, case included. The same two lookups serve the check and both
 * translations, into digit text and into input bytes, and a translation gives nothing at all
 * rather than skip a key it cannot express.
 */
#include "core/terminal/TerminalKeys.h"

#include <algorithm>
#include <array>

#include "core/terminal/TypedText.h"

namespace kestrine {
namespace {

struct NamedKey {
    std::string_view name;
    std::string_view bytes;  // as a terminal in its normal (not application) cursor mode sends them
};

// The array size must match the entries: a spare slot would have an empty name, and the empty
// string would then pass as a known key.
constexpr std::array<NamedKey, 9> kNamedKeys = {{{"Enter", "\r"},
                                                 {"Up", "\x1b[A"},
                                                 {"Down", "\x1b[B"},
                                                 {"Left", "\x1b[D"},
                                                 {"Right", "\x1b[C"},
                                                 {"Tab", "\t"},
                                                 {"Escape", "\x1b"},
                                                 {"Space", " "},
                                                 {"BTab", "\x1b[Z"}}};

const NamedKey* named(std::string_view key) {
    const auto found =
        std::find_if(kNamedKeys.begin(), kNamedKeys.end(), [&](const NamedKey& k) { return k.name == key; });
    return found == kNamedKeys.end() ? nullptr : &*found;
}

// The length is tested first, so an empty key is never indexed. "10" is not a digit; it has to
// come as two keys.
bool isDigit(std::string_view key) {
    return key.size() == 1 && key[0] >= '0' && key[0] <= '9';
}

}  // namespace

bool TerminalKeys::isKnown(std::string_view key) {
    return isDigit(key) || named(key) != nullptr;
}

std::optional<std::string> TerminalKeys::firstUnknown(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        if (!isKnown(key))
            return key;
    }
    return std::nullopt;
}

std::string TerminalKeys::describe(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys) {
        if (!text.empty())
            text += ' ';
        text += TypedText::oneLine(key);
    }
    return text;
}

// Enter is accepted only as the last key and adds nothing to the text: 1, 2, Enter gives "12",
// while Enter, 1 gives nothing. Enter alone or an empty list leaves no digits and gives nothing
// too.
std::optional<std::string> TerminalKeys::asDigitText(const std::vector<std::string>& keys) {
    std::string digits;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (isDigit(keys[i]))
            digits += keys[i];
        else if (keys[i] == "Enter" && i + 1 == keys.size())
            break;
        else
            return std::nullopt;
    }
    if (digits.empty())
        return std::nullopt;
    return digits;
}

// Joins the bytes in key order: 1, Up, Enter gives 1 + 3 + 1 = 5 bytes. An empty list gives an
// empty string, not nothing.
std::optional<std::string> TerminalKeys::inputBytes(const std::vector<std::string>& keys) {
    std::string bytes;
    for (const std::string& key : keys) {
        if (isDigit(key))
            bytes += key;
        else if (const NamedKey* known = named(key))
            bytes += known->bytes;
        else
            return std::nullopt;
    }
    return bytes;
}

}  // namespace kestrine
