#pragma once

#include <cstddef>
#include <string_view>

namespace kestrine {

// Checks Ed25519 detached signatures. The cryptography lives in a library of the layer above; the
// core only asks.
class SignatureVerifier {
public:
    static constexpr std::size_t publicKeySize = 32;
    static constexpr std::size_t signatureSize = 64;

    virtual ~SignatureVerifier() = default;

    // Whether `signature` (signatureSize bytes) was made over exactly `message` with the private key
    // of `publicKey` (publicKeySize bytes). Any other size is never a valid signature.
    virtual bool verify(std::string_view message, std::string_view signature,
                        std::string_view publicKey) const = 0;
};

}  // namespace kestrine
