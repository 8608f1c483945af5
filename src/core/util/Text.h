#pragma once

#include <string>
#include <string_view>

namespace kestrine {

class Text {
public:
    // Removes white space and line breaks from both ends, Unicode spaces included (no-break space,
    // the U+2000 family, line and paragraph separators, ideographic space, ...).
    static std::string trimWhitespaceAndNewlines(std::string_view text);
    static bool isUnicodeWhitespaceOrNewline(char32_t c);
    // Lower-cases ASCII letters only; other bytes are left as they are.
    static std::string asciiLowercased(std::string_view text);
};

}  // namespace kestrine
