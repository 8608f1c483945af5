#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrine {

// Computes the SHA-256 of a downloaded archive, which the signed release manifest names. The hashing
// lives in a library of the layer above; the core only asks.
class ArchiveDigest {
public:
    static constexpr std::size_t sha256Size = 32;

    virtual ~ArchiveDigest() = default;

    // The sha256Size bytes of the SHA-256 of `bytes`.
    virtual std::string sha256(std::string_view bytes) const = 0;
};

}  // namespace kestrine
