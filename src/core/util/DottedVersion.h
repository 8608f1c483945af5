#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrine {

// A version written as numbers separated by dots ("2.1.347"), compared number by number, so that
// 2.1.100 comes after 2.1.99 and "2.1" equals "2.1.0".
class DottedVersion {
public:
    // The numbers of the version. A suffix after the numbers that starts with '-', '+' or a space
    // ("2.1.0-beta", "2.1.347 (Claude Code)") is ignored. Nothing when the text does not start with a
    // number, has an empty part ("2..1", "2."), a part of more than nine digits, or other characters.
    static std::optional<std::vector<std::uint32_t>> parse(std::string_view text);

    // Negative, zero or positive as `a` comes before, equals or comes after `b`; missing trailing
    // parts count as zero.
    static int compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);
};

}  // namespace kestrine
