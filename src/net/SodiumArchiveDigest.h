#pragma once

#include "core/update/ArchiveDigest.h"

namespace kestrine {

// SHA-256 through libsodium.
class SodiumArchiveDigest final : public ArchiveDigest {
public:
    std::string sha256(std::string_view bytes) const override;
};

}  // namespace kestrine
