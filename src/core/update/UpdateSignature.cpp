/*
 * Decides whether a release may be installed, in two stages around the download. verifyRelease()
 * checks the signature over the manifest text and then compares the manifest with the feed, the
 * expected archive name and the running build. verifyArchive() later compares the downloaded bytes
 * with the digest in that manifest. The second stage proves something only if its manifest came
 * out of the first, so the order of the calls matters.
 */
#include "core/update/UpdateSignature.h"

#include <string>

#include "core/update/ArchiveDigest.h"
#include "core/update/ChangelogRelease.h"
#include "core/update/ReleaseManifest.h"
#include "core/update/SignatureVerifier.h"
#include "core/update/UpdatePublicKey.h"

namespace kestrine {
namespace {

std::string describe(std::string_view version, std::int64_t build) {
    return std::string(version) + " (build " + std::to_string(build) + ")";
}

}  // namespace

Status UpdateSignature::verifyRelease(const SignatureVerifier& verifier, const ChangelogRelease& release,
                                      std::string_view publicKey, std::int64_t runningBuild,
                                      std::string_view archiveName, ReleaseManifest* manifest) {
    if (release.manifest.empty() || release.manifestSignature.empty())
        return Status::failure("The update server offers " + describe(release.version, release.build) +
                               " without a signed manifest; Kestrine installs only signed releases");
    if (publicKey.size() != SignatureVerifier::publicKeySize)
        return Status::failure("The update cannot be checked: the built-in public key is not an Ed25519 key");
    // Text that is not hexadecimal decodes to an empty string, so the length test below catches it
    // along with signatures that are too short or too long.
    const std::string signature = UpdatePublicKey::fromHex(release.manifestSignature);
    if (signature.size() != SignatureVerifier::signatureSize)
        return Status::failure("The update's signature is damaged (it is not " +
                               std::to_string(SignatureVerifier::signatureSize) + " bytes in hexadecimal)");
    // Nothing of the manifest counts, nor is even read, before its signature verifies.
    if (!verifier.verify(release.manifest, signature, publicKey))
        return Status::failure("The update is not signed by Kestrine's publisher");
    std::string why;
    auto signedManifest = ReleaseManifest::decode(release.manifest, &why);
    if (!signedManifest)
        return Status::failure("The update's signed manifest cannot be read: " + why);
    if (signedManifest->archive != archiveName)
        return Status::failure("The update's signed manifest is for \"" + signedManifest->archive +
                               "\", not for \"" + std::string(archiveName) + "\"");
    // The feed itself is not signed. Requiring both to agree keeps it from announcing one version
    // while delivering the signed manifest of another.
    if (signedManifest->build != release.build || signedManifest->version != release.version)
        return Status::failure("The update server offers " + describe(release.version, release.build) +
                               ", but its signed manifest is for " +
                               describe(signedManifest->version, signedManifest->build));
    // An older release still has a valid signature, so this test is what prevents a downgrade.
    // With build 120 running, a signed 119 or 120 is refused and 121 passes.
    if (signedManifest->build <= runningBuild)
        return Status::failure("The update's signed build " + std::to_string(signedManifest->build) +
                               " is not newer than this build " + std::to_string(runningBuild) +
                               "; it is not installed");
    *manifest = std::move(*signedManifest);
    return Status::success();
}

Status UpdateSignature::verifyArchive(const ArchiveDigest& digest, const ReleaseManifest& manifest,
                                      std::string_view archive) {
    const std::string expected = UpdatePublicKey::fromHex(manifest.sha256);
    // Compares raw bytes, so the case of the manifest's hexadecimal digits does not matter. The
    // length is tested first, and a malformed digest fails without hashing the archive.
    if (expected.size() != ArchiveDigest::sha256Size || digest.sha256(archive) != expected)
        return Status::failure(
            "The downloaded update is not the archive its signed manifest names: its "
            "SHA-256 differs");
    return Status::success();
}

}  // namespace kestrine
