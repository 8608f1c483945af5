// Release manifests from the update feed, which anyone between us and the update server may write.
// Checked promises:
//   - a manifest that reads writes back to a text that reads as the same manifest, and that text is
//     its own written form (the signed form is unambiguous);
//   - no text but the one signed passes the check with its signature, and no signature but the one
//     made passes for that text: the check never accepts bytes the key did not sign;
//   - one byte changed in the signed text is refused, and so is one digit changed in its signature
//     unless it only changed case;
//   - a signature made with any key but the one built into the program never passes with the
//     built-in key (in a build without a key, nothing passes);
//   - a text the key did sign is accepted exactly when it reads as a manifest for "Kestrine.zip",
//     agrees with the feed's numbers and is newer than the running build.
#include <cstdint>

#include "FuzzSigning.h"
#include "FuzzSupport.h"
#include "core/update/ChangelogRelease.h"
#include "core/update/ReleaseManifest.h"
#include "core/update/UpdatePublicKey.h"
#include "core/update/UpdateSignature.h"
#include "net/SodiumSignatureVerifier.h"

using namespace kestrine;

namespace {

constexpr std::int64_t running = 42;
constexpr const char* archiveName = "Kestrine.zip";

std::string sign(const std::string& text) {
    return fuzz::publisherSignature(text);
}

using fuzz::hex;

Status check(const std::string& manifest, const std::string& signatureHex, const std::string& version,
             std::int64_t build, ReleaseManifest* verified,
             const std::string& key = fuzz::publisherPublicKey()) {
    static const SodiumSignatureVerifier verifier;
    const ChangelogRelease release{version, build, "2027-01-04", "", {}, manifest, signatureHex};
    return UpdateSignature::verifyRelease(verifier, release, key, running, archiveName, verified);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::text(data, size);
    const auto manifest = ReleaseManifest::decode(text);
    if (manifest) {
        const std::string written = manifest->encode();
        const auto again = ReleaseManifest::decode(written);
        fuzz::require(again && *again == *manifest, "a manifest that reads writes back to itself");
        fuzz::require(again->encode() == written, "the written form is its own written form");
    }

    // The one text the key signed, and its signature.
    static const std::string genuine =
        ReleaseManifest{"1.9.13", 43, archiveName, std::string(64, 'a')}.encode();
    static const std::string genuineSignature = sign(genuine);
    ReleaseManifest verified;
    if (text != genuine)
        fuzz::require(!check(text, hex(genuineSignature), "1.9.13", 43, &verified).ok(),
                      "another text never passes with the genuine signature");
    if (size >= SignatureVerifier::signatureSize) {
        const std::string forged = text.substr(0, SignatureVerifier::signatureSize);
        if (forged != genuineSignature)
            fuzz::require(!check(genuine, hex(forged), "1.9.13", 43, &verified).ok(),
                          "no other signature passes for the genuine text");
    }

    // One byte of the genuine text changed, or one digit of its signature: refused, unless the digit
    // only changed case (the same bytes in hexadecimal).
    if (size >= 2) {
        std::string changed = genuine;
        changed[data[0] % changed.size()] = static_cast<char>(data[1]);
        if (changed != genuine)
            fuzz::require(!check(changed, hex(genuineSignature), "1.9.13", 43, &verified).ok(),
                          "one byte changed in a signed manifest is refused");
        std::string digits = hex(genuineSignature);
        digits[data[0] % digits.size()] = static_cast<char>(data[1]);
        const bool sameBytes = UpdatePublicKey::fromHex(digits) == genuineSignature;
        fuzz::require(check(genuine, digits, "1.9.13", 43, &verified).ok() == sameBytes,
                      "a signature passes exactly when its digits still give the genuine bytes");
    }

    // The same text signed: now only the rules decide, and they decide as written.
    const std::string version = manifest ? manifest->version : "1.9.13";
    const std::int64_t build = manifest ? manifest->build : 43;
    const bool accepted = check(text, hex(sign(text)), version, build, &verified).ok();
    fuzz::require(!check(text, hex(sign(text)), version, build, &verified, UpdatePublicKey::builtIn()).ok(),
                  "what our stand-in publisher signs never passes against the key built into the program");
    const bool acceptable = manifest && manifest->archive == archiveName && manifest->build > running;
    fuzz::require(accepted == acceptable, "a signed manifest is accepted exactly when the rules allow it");
    fuzz::require(!accepted || verified == *manifest, "the accepted manifest is the one signed");
    if (acceptable)
        fuzz::require(!check(text, hex(sign(text)), version, build + 1, &verified).ok(),
                      "a feed whose build differs from the signed one is refused");
    return 0;
}
