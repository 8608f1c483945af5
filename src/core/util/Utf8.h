#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrine {

class Utf8 {
public:
    static bool isValid(std::string_view bytes);
    // The bytes as text, each invalid sequence replaced by U+FFFD.
    static std::string sanitized(std::string_view bytes);
    // Characters are counted by their lead bytes, so a cut never splits one in two.
    static std::size_t codePointCount(std::string_view text);
    // The first `count` characters of `text`.
    static std::string_view firstCodePoints(std::string_view text, std::size_t count);
    // The character that starts at `position`, which moves past it; a byte that starts no
    // well-formed sequence is read as U+FFFD, one byte long.
    static char32_t decodeAt(std::string_view text, std::size_t& position);
};

}  // namespace kestrine
