#pragma once

#include "core/update/ArchiveExtractor.h"

namespace kestrine {

// Zip archives through libarchive, written to disk by its own careful writer: it refuses to write
// through a symbolic link or to a path with "..", and never changes owners. Permissions are restored
// without set-user-ID or set-group-ID bits, which the writer would keep for an archive naming us.
class LibarchiveExtractor final : public ArchiveExtractor {
public:
    Status extract(std::string_view archive, const std::filesystem::path& into) const override;
};

}  // namespace kestrine
