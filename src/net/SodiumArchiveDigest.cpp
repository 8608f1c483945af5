/*
 * Hashes the bytes in one call and gives the digest as 32 raw bytes, not as hex. The first call
 * initialises libsodium for all objects of the class, and later calls reuse that result, a failure
 * included.
 */
#include "net/SodiumArchiveDigest.h"

#include <sodium.h>

#include <mutex>

namespace kestrine {

static_assert(ArchiveDigest::sha256Size == crypto_hash_sha256_BYTES);

std::string SodiumArchiveDigest::sha256(std::string_view bytes) const {
    static std::once_flag once;
    static bool ready = false;
    // Threads that arrive together wait here until the one initialisation is over, so `ready` is
    // settled before it is read.
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    // No digest matches nothing, so an archive is then refused.
    if (!ready)
        return {};
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

}  // namespace kestrine
