#include "core/terminal/TerminalKeys.h"

#include <algorithm>
#include <array>

#include "core/terminal/TypedText.h"

namespace kestrine {
namespace {

constexpr std::array<std::string_view, 9> kNamedKeys = {"Enter", "Up",     "Down",  "Left", "Right",
                                                        "Tab",   "Escape", "Space", "BTab"};

bool isDigit(std::string_view key) {
    return key.size() == 1 && key[0] >= '0' && key[0] <= '9';
}

}  // namespace

bool TerminalKeys::isKnown(std::string_view key) {
    return isDigit(key) || std::find(kNamedKeys.begin(), kNamedKeys.end(), key) != kNamedKeys.end();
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

}  // namespace kestrine
