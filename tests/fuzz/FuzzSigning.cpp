/*
 * Signs texts with one Ed25519 key pair, made on first use and then shared by the public key and
 * signature functions. Both return raw bytes, which the hex function turns into text.
 */
#include "FuzzSigning.h"

#include <sodium.h>

#include "FuzzSupport.h"

namespace kestrine::fuzz {
namespace {

struct Keys {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
};

const Keys& keys() {
    static const Keys made = [] {
        Keys k;
        unsigned char seed[crypto_sign_SEEDBYTES] = {7};
        // Must come before the key is made; a repeated call returns 1, hence the test for not
        // negative.
        require(sodium_init() >= 0, "libsodium starts");
        crypto_sign_seed_keypair(k.publicKey, k.secretKey, seed);
        return k;
    }();
    return made;
}

}  // namespace

std::string publisherPublicKey() {
    return std::string(reinterpret_cast<const char*>(keys().publicKey), crypto_sign_PUBLICKEYBYTES);
}

std::string publisherSignature(const std::string& text) {
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         keys().secretKey);
    return std::string(reinterpret_cast<const char*>(signature), sizeof signature);
}

std::string hex(const std::string& bytes) {
    // The extra character holds the NUL sodium_bin2hex writes: 2 bytes need 5, and dropping the
    // last leaves 4.
    std::string text(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                   bytes.size());
    text.pop_back();
    return text;
}

}  // namespace kestrine::fuzz
