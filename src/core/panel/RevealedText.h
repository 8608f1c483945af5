#pragma once

#include <string>
#include <string_view>

namespace kestrine {

// Text the user approves must read as it will run. Direction overrides and isolates can draw
// `rm -rf ~` as something harmless, and zero-width characters hide what sits between two letters;
// each of them is shown as a visible marker such as "<U+202E>" instead of being applied.
class RevealedText {
public:
    static std::string reveal(std::string_view utf8);
    static bool isHiddenFormatCharacter(char32_t c);
};

}  // namespace kestrine
