#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "core/transcript/ByteSource.h"

namespace kestrine {

// Reads JSON Lines (a session transcript) from the end towards the start, so that questions about the
// latest records cost the same whether the file holds one turn or a day of work.
class JsonLinesReader {
public:
    // Longer lines are skipped: a file without line breaks must not make a reader hold all of it.
    // Real records stay far below (a tool result of several megabytes is already rare).
    static constexpr std::size_t maximumLineBytes = 32 * 1024 * 1024;

    // Calls `visit` with every non-empty line of at most maximumLineBytes among the first `upTo` bytes,
    // last line first, until it returns false. A source that cannot be read gives no lines.
    static void forEachLineFromEnd(const ByteSource& source, off_t upTo,
                                   const std::function<bool(std::string_view line)>& visit);

    // The same, for the lines that hold a JSON object (see record()), over all of the source or its
    // first `upTo` bytes.
    static void forEachRecordFromEnd(const ByteSource& source,
                                     const std::function<bool(const nlohmann::json& record)>& visit);
    static void forEachRecordFromEnd(const ByteSource& source, off_t upTo,
                                     const std::function<bool(const nlohmann::json& record)>& visit);

    // The record a line holds; nothing for a line that is not valid UTF-8, not valid JSON, nested
    // deeper than BoundedJson allows or not an object.
    static std::optional<nlohmann::json> record(std::string_view line);
};

}  // namespace kestrine
