#include "core/update/UpdateSignature.h"

#include <string>

#include "core/update/SignatureVerifier.h"
#include "core/util/AtomicFile.h"

namespace kestrine {

Status UpdateSignature::verify(const SignatureVerifier& verifier, std::string_view archive,
                               std::string_view signature, std::string_view publicKey) {
    if (publicKey.size() != SignatureVerifier::publicKeySize)
        return Status::failure("The update cannot be checked: the built-in public key is not an Ed25519 key");
    if (signature.size() != SignatureVerifier::signatureSize)
        return Status::failure("The update's signature is damaged (" + std::to_string(signature.size()) +
                               " bytes instead of " + std::to_string(SignatureVerifier::signatureSize) + ")");
    if (!verifier.verify(archive, signature, publicKey))
        return Status::failure("The update is not signed by Kestrine's publisher");
    return Status::success();
}

Status UpdateSignature::verifyFile(const SignatureVerifier& verifier, const std::filesystem::path& archive,
                                   std::string_view signature, std::string_view publicKey) {
    Status error = Status::success();
    const auto bytes = AtomicFile::read(archive, &error);
    if (!bytes)
        return error.ok() ? Status::failure("The update archive " + archive.string() + " does not exist")
                          : error;
    return verify(verifier, *bytes, signature, publicKey);
}

}  // namespace kestrine
