#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrine {

// The whole numbers a preference takes, both ends included.
struct WholeRange {
    std::int64_t min;
    std::int64_t max;
};

// One preference: its key in the suite and what it reads as when the suite holds nothing usable for
// it. `T` is what reading it gives (AppDefaults::get); a stored value becomes one by the suite's rules:
// - bool: a boolean, or a number (true unless 0); a value of any other kind is false, an absent key
//   the fallback.
// - std::int64_t without a range: any number, cut toward zero (a boolean is 1 or 0; any other kind,
//   or a number no 64-bit integer holds, is 0); an absent key the fallback.
// - std::int64_t with a range: only a whole number stored as one and within the range; anything else
//   the fallback.
// - std::uint64_t: only a whole number stored as one and not negative; anything else the fallback.
// - double: any number; anything else the fallback.
// - std::string: text; anything else the fallback.
// - std::optional<std::string>: text; anything else none.
template <class T>
struct Preference {
    const char* key;
    T fallback{};
};

template <>
struct Preference<std::int64_t> {
    const char* key;
    std::int64_t fallback = 0;
    std::optional<WholeRange> range{};
};

// The fallback of a text is a literal, so that every declaration is a constant.
template <>
struct Preference<std::string> {
    const char* key;
    std::string_view fallback;
};

template <>
struct Preference<std::optional<std::string>> {
    const char* key;
};

}  // namespace kestrine
