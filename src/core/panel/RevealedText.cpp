#include "core/panel/RevealedText.h"

#include <cstdio>

namespace kestrine {
namespace {

// Length of the UTF-8 sequence that starts with `lead`, or 0 for a byte that cannot start one.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

}  // namespace

bool RevealedText::isHiddenFormatCharacter(char32_t c) {
    return (c >= 0x202A && c <= 0x202E)                   // embeddings and overrides
           || (c >= 0x2066 && c <= 0x2069)                // isolates
           || c == 0x200E || c == 0x200F || c == 0x061C   // direction marks
           || (c >= 0x200B && c <= 0x200D)                // zero-width space, non-joiner, joiner
           || c == 0x2060 || c == 0xFEFF || c == 0x180E;  // word joiner, zero-width no-break space
}

std::string RevealedText::reveal(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = sequenceLength(lead);
        // Every character we look for takes two or three bytes; anything else is copied as it is.
        if ((length == 2 || length == 3) && i + length <= utf8.size()) {
            char32_t c = length == 2 ? (lead & 0x1F) : (lead & 0x0F);
            bool wellFormed = true;
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(utf8[i + k]);
                wellFormed = wellFormed && (next & 0xC0) == 0x80;
                c = (c << 6) | (next & 0x3F);
            }
            if (wellFormed && isHiddenFormatCharacter(c)) {
                char marker[16];
                std::snprintf(marker, sizeof marker, "<U+%04X>", static_cast<unsigned>(c));
                out += marker;
                i += length;
                continue;
            }
        }
        out += utf8[i];
        ++i;
    }
    return out;
}

}  // namespace kestrine
