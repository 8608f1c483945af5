#pragma once

#include <filesystem>
#include <string_view>

#include "core/util/Status.h"

namespace kestrine {

class SignatureVerifier;

// Whether a downloaded update archive is the one we published: its detached signature must verify
// against the public key built into the program before anything in it is unpacked.
class UpdateSignature {
public:
    // The archive's bytes against `signature` and `publicKey`; the failure says why for people.
    static Status verify(const SignatureVerifier& verifier, std::string_view archive,
                         std::string_view signature, std::string_view publicKey);
    // The same for the archive file at `archive`.
    static Status verifyFile(const SignatureVerifier& verifier, const std::filesystem::path& archive,
                             std::string_view signature, std::string_view publicKey);
};

}  // namespace kestrine
