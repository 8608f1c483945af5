#pragma once

#include <filesystem>
#include <string_view>

#include "core/util/Status.h"

namespace kestrine {

// Unpacks a zip archive. Reading the format is the business of a library in the layer above; the
// rules for what may be unpacked are UnpackRules, which every backend applies to every entry.
class ArchiveExtractor {
public:
    // What the user reads when the archive cannot be read at all.
    static constexpr const char* unzipFailed = "Failed to unzip update";

    virtual ~ArchiveExtractor() = default;

    // Writes the entries of the zip archive `archive` below the existing folder `into`, with the
    // permissions the archive gives them (never set-user-ID or set-group-ID) and without ever
    // writing through a symbolic link. Refuses an entry UnpackRules refuses, a hard link or a
    // device; fails with `unzipFailed` when the archive is damaged. Entries already written stay on
    // failure.
    virtual Status extract(std::string_view archive, const std::filesystem::path& into) const = 0;
};

}  // namespace kestrine
