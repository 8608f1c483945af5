/*
 * Turns a dotted version into a list of numbers and compares two such lists from left to right.
 */
#include "core/util/DottedVersion.h"

#include <algorithm>

namespace kestrine {

std::optional<std::vector<std::uint32_t>> DottedVersion::parse(std::string_view text) {
    // The largest part, 999999999, stays below 4294967295, so `value` cannot wrap. Leading zeros
    // count as digits too.
    constexpr std::size_t kMostDigits = 9;  // fits an unsigned 32-bit number
    std::vector<std::uint32_t> parts;
    std::size_t at = 0;
    while (true) {
        std::size_t digits = 0;
        std::uint32_t value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            if (++digits > kMostDigits)
                return std::nullopt;
            value = value * 10 + static_cast<std::uint32_t>(text[at] - '0');
            ++at;
        }
        // Each round must read a digit, which rejects an empty text, a leading dot and, after the
        // `continue` below, a trailing one.
        if (digits == 0)
            return std::nullopt;
        parts.push_back(value);
        if (at == text.size())
            return parts;
        if (text[at] == '.') {
            ++at;
            continue;
        }
        if (text[at] == '-' || text[at] == '+' || text[at] == ' ')
            return parts;
        return std::nullopt;
    }
}

int DottedVersion::compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    const std::size_t count = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t left = i < a.size() ? a[i] : 0;
        const std::uint32_t right = i < b.size() ? b[i] : 0;
        // The first difference decides: 3 against 2.9 gives 1 at once, and the 9 is never
        // compared.
        if (left != right)
            return left < right ? -1 : 1;
    }
    return 0;
}

}  // namespace kestrine
