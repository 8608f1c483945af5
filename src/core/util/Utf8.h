#pragma once

#include <string>
#include <string_view>

namespace kestrine {

class Utf8 {
public:
    static bool isValid(std::string_view bytes);
    // The bytes as text, each invalid sequence replaced by U+FFFD.
    static std::string sanitized(std::string_view bytes);
};

}  // namespace kestrine
