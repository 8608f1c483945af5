#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kestrine {

// Parses JSON that comes from outside the program (settings files, transcripts, preferences) into a
// value that every later walk can afford. Copying, comparing and writing a value all recurse once per
// level of nesting, so a file of a few hundred kilobytes of brackets would exhaust the stack of
// whichever thread walks it; the parser itself does not recurse, and stops at the first level too deep.
class BoundedJson {
public:
    // Far more than any settings file or transcript record nests, far less than a stack can hold.
    static constexpr int maximumDepth = 512;

    // The value, or absent with a description for people in `error` (a syntax error with its line and
    // column, a number beyond a double, or nesting deeper than maximumDepth).
    static std::optional<nlohmann::json> parse(std::string_view text, std::string* error = nullptr);

    // The library's message for people, without its "[json.exception.parse_error.101] " prefix.
    static std::string describe(const std::exception& error);
};

}  // namespace kestrine
