#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

namespace kestrine {

// Reads a JSON Lines file (a session transcript) from its end towards its start, so that questions
// about the latest records cost the same whether the file holds one turn or a day of work.
class JsonLinesReader {
public:
    // Longer lines are skipped: a file without line breaks must not make a reader hold all of it.
    // Real records stay far below (a tool result of several megabytes is already rare).
    static constexpr std::size_t maximumLineBytes = 32 * 1024 * 1024;

    // Calls `visit` with every non-empty line of at most maximumLineBytes, last line first, until it
    // returns false. A missing or unreadable file gives no lines.
    static void forEachLineFromEnd(const std::filesystem::path& path,
                                   const std::function<bool(std::string_view line)>& visit);

    // The same, for the lines that hold a JSON object; lines that are not valid UTF-8, not valid JSON,
    // nested deeper than BoundedJson allows or not an object are skipped.
    static void forEachRecordFromEnd(const std::filesystem::path& path,
                                     const std::function<bool(const nlohmann::json& record)>& visit);
};

}  // namespace kestrine
