// Release manifests from the update feed, which anyone between us and the update server may write.
// Checked promises:
//   - a manifest that reads writes back to a text that reads as the same manifest, and that text is
//     its own written form (the signed form is unambiguous);
//   - no text but the one signed passes the check with its signature, and no signature but the one
//     made passes for that text: the check never accepts bytes the key did not sign;
//   - a text the key did sign is accepted exactly when it reads as a manifest for "Kestrine.zip",
//     agrees with the feed's numbers and is newer than the running build.
#include <sodium.h>

#include <cstdint>

#include "FuzzSupport.h"
#include "core/update/ChangelogRelease.h"
#include "core/update/ReleaseManifest.h"
#include "core/update/UpdateSignature.h"
#include "net/SodiumSignatureVerifier.h"

using namespace kestrine;

namespace {

constexpr std::int64_t running = 42;
constexpr const char* archiveName = "Kestrine.zip";

struct Keys {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
};

const Keys& keys() {
    static const Keys made = [] {
        Keys k;
        unsigned char seed[crypto_sign_SEEDBYTES] = {7};
        fuzz::require(sodium_init() >= 0, "libsodium starts");
        crypto_sign_seed_keypair(k.publicKey, k.secretKey, seed);
        return k;
    }();
    return made;
}

std::string publicKey() {
    return std::string(reinterpret_cast<const char*>(keys().publicKey), crypto_sign_PUBLICKEYBYTES);
}

std::string sign(const std::string& text) {
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         keys().secretKey);
    return std::string(reinterpret_cast<const char*>(signature), sizeof signature);
}

std::string hex(const std::string& bytes) {
    std::string text(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                   bytes.size());
    text.pop_back();
    return text;
}

Status check(const std::string& manifest, const std::string& signatureHex, const std::string& version,
             std::int64_t build, ReleaseManifest* verified) {
    static const SodiumSignatureVerifier verifier;
    const ChangelogRelease release{version, build, "2027-01-04", "", {}, manifest, signatureHex};
    return UpdateSignature::verifyRelease(verifier, release, publicKey(), running, archiveName, verified);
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
    if (size >= crypto_sign_BYTES) {
        const std::string forged = text.substr(0, crypto_sign_BYTES);
        if (forged != genuineSignature)
            fuzz::require(!check(genuine, hex(forged), "1.9.13", 43, &verified).ok(),
                          "no other signature passes for the genuine text");
    }

    // The same text signed: now only the rules decide, and they decide as written.
    const std::string version = manifest ? manifest->version : "1.9.13";
    const std::int64_t build = manifest ? manifest->build : 43;
    const bool accepted = check(text, hex(sign(text)), version, build, &verified).ok();
    const bool acceptable = manifest && manifest->archive == archiveName && manifest->build > running;
    fuzz::require(accepted == acceptable, "a signed manifest is accepted exactly when the rules allow it");
    fuzz::require(!accepted || verified == *manifest, "the accepted manifest is the one signed");
    if (acceptable)
        fuzz::require(!check(text, hex(sign(text)), version, build + 1, &verified).ok(),
                      "a feed whose build differs from the signed one is refused");
    return 0;
}
