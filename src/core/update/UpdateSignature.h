#pragma once

#include <cstdint>
#include <string_view>

#include "core/util/Status.h"

namespace kestrine {

class ArchiveDigest;
class SignatureVerifier;
struct ChangelogRelease;
struct ReleaseManifest;

// Whether a release on offer is one we published and worth installing, and whether the archive
// downloaded for it is the one we published. The feed itself is not signed: its release must carry a
// manifest signed with the private key of the public key built into the program, and only what that
// manifest says counts. Nothing of an archive is unpacked before both checks pass.
class UpdateSignature {
public:
    // The feed's `release`: its manifest must verify against `publicKey`, name `archiveName`, agree
    // with the feed's version and build, and be newer than `runningBuild`, so that nobody can offer an
    // older signed release as a newer one. Fills `manifest` when it passes; the failure says why for
    // people.
    static Status verifyRelease(const SignatureVerifier& verifier, const ChangelogRelease& release,
                                std::string_view publicKey, std::int64_t runningBuild,
                                std::string_view archiveName, ReleaseManifest* manifest);
    // The downloaded `archive` against the SHA-256 its verified `manifest` names.
    static Status verifyArchive(const ArchiveDigest& digest, const ReleaseManifest& manifest,
                                std::string_view archive);
};

}  // namespace kestrine
