#pragma once

#include "core/update/SignatureVerifier.h"

namespace kestrine {

// Ed25519 detached signatures through libsodium.
class SodiumSignatureVerifier final : public SignatureVerifier {
public:
    bool verify(std::string_view message, std::string_view signature,
                std::string_view publicKey) const override;
};

}  // namespace kestrine
