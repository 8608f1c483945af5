/*
 * Checks an Ed25519 signature over a message and answers false for every failure alike: libsodium
 * not ready, a wrong size or a signature that does not match. Initialisation is tried once and its
 * result kept.
 */
#include "net/SodiumSignatureVerifier.h"

#include <sodium.h>

#include <mutex>

namespace kestrine {

static_assert(SignatureVerifier::publicKeySize == crypto_sign_PUBLICKEYBYTES);
static_assert(SignatureVerifier::signatureSize == crypto_sign_BYTES);

bool SodiumSignatureVerifier::verify(std::string_view message, std::string_view signature,
                                     std::string_view publicKey) const {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    // libsodium gets bare pointers and reads 64 and 32 bytes from them, so both sizes must be
    // right before the call. A signature still in hex has 128 characters and is refused here.
    if (!ready || signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                       reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}

}  // namespace kestrine
