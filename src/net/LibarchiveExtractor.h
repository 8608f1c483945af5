#pragma once

#include "core/update/ArchiveExtractor.h"

namespace kestrine {

// Zip archives through libarchive, written to disk by its own careful writer: it refuses to write
// through a symbolic link or to a path with "..", restores permissions without set-user-ID bits and
// never changes owners.
class LibarchiveExtractor final : public ArchiveExtractor {
public:
    Status extract(std::string_view archive, const std::filesystem::path& into) const override;
};

}  // namespace kestrine
