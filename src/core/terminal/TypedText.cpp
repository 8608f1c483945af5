/*
 * Filters text in one pass over its bytes: one way drops control characters before typing, the
 * other spells them out for the log. Neither checks that the input is valid UTF-8.
 */
#include "core/terminal/TypedText.h"

#include <cstdio>

namespace kestrine {

std::string TypedText::typeable(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Compared unsigned: where plain char is signed, bytes from 0x80 up are negative and would
        // pass for control bytes below 0x20.
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7f)
            continue;
        // U+0080..U+009F are C2 80..C2 9F in UTF-8.
        if (byte == 0xc2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            // Both bytes are dropped, the second by this extra step. C2 85 goes, while C2 A9 stays
            // because A9 lies above 9F.
            if (next >= 0x80 && next <= 0x9f) {
                ++i;
                continue;
            }
        }
        kept += text[i];
    }
    return kept;
}

std::string TypedText::oneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            line += escaped;
        } else {
            line += c;
        }
    }
    return line;
}

}  // namespace kestrine
