#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "core/util/RegularFile.h"

namespace kestrine {

// Reads a JSON Lines file (a session transcript) from its end towards its start, so that questions
// about the latest records cost the same whether the file holds one turn or a day of work.
class JsonLinesReader {
public:
    // Longer lines are skipped: a file without line breaks must not make a reader hold all of it.
    // Real records stay far below (a tool result of several megabytes is already rare).
    static constexpr std::size_t maximumLineBytes = 32 * 1024 * 1024;

    // A transcript opened for reading: only a regular file opens, and opening never waits (a path
    // naming a FIFO must not stall the thread that asks).
    using File = RegularFile;

    // Calls `visit` with every non-empty line of at most maximumLineBytes, last line first, until it
    // returns false. A missing or unreadable file gives no lines.
    static void forEachLineFromEnd(const std::filesystem::path& path,
                                   const std::function<bool(std::string_view line)>& visit);
    // The same over the first `upTo` bytes of an open file.
    static void forEachLineFromEnd(const File& file, off_t upTo,
                                   const std::function<bool(std::string_view line)>& visit);

    // The same, for the lines that hold a JSON object (see record()).
    static void forEachRecordFromEnd(const std::filesystem::path& path,
                                     const std::function<bool(const nlohmann::json& record)>& visit);
    static void forEachRecordFromEnd(const File& file, off_t upTo,
                                     const std::function<bool(const nlohmann::json& record)>& visit);

    // The record a line holds; nothing for a line that is not valid UTF-8, not valid JSON, nested
    // deeper than BoundedJson allows or not an object.
    static std::optional<nlohmann::json> record(std::string_view line);
};

}  // namespace kestrine
