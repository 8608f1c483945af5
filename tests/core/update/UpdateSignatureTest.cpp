/*
 * Tests the checks a release from the update feed has to pass before it is installed. The fixture
 * makes two key pairs, hashes a made-up archive and puts the digest in a manifest; a table of
 * cases then signs variants of that manifest, wraps them in feed releases and compares the status
 * of verifyRelease word for word. Further tests hold archive bytes against the manifest's digest
 * and try a key of the wrong length. The last test needs no keys: it pins the manifest's text form
 * and the input its decoder refuses.
 */
#include "core/update/UpdateSignature.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>

#include "core/update/ChangelogRelease.h"
#include "core/update/ReleaseManifest.h"
#include "net/SodiumArchiveDigest.h"
#include "net/SodiumSignatureVerifier.h"

namespace kestrine {
namespace {

// sodium_bin2hex writes two lowercase digits per byte and a closing NUL, so the buffer is one
// longer than the text and the NUL is dropped afterwards. A 32-byte digest takes a buffer of 65
// and comes back as 64 digits.
std::string hex(const std::string& bytes) {
    std::string text(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                   bytes.size());
    text.pop_back();
    return text;
}

// Key pairs from fixed seeds, an archive, and the feed's release for it with a manifest signed the way
// a release is signed.
class UpdateSignatureTest : public ::testing::Test {
protected:
    // sodium_init gives 0 the first time, 1 when the library is already initialised and -1 on
    // failure, hence the comparison with 0. It runs before the first fixture is constructed, whose
    // constructor already makes keys and a digest.
    static void SetUpTestSuite() { ASSERT_GE(sodium_init(), 0); }

    // `archive` has its initialiser in the class, so it is filled before this body hashes it.
    // Build 43 is one above `running`, which makes this manifest the acceptable baseline that the
    // cases alter in copies.
    UpdateSignatureTest() {
        keyPair(1, &publicKey, &secretKey);
        keyPair(2, &otherPublic, &otherSecret);
        manifest = {"1.9.13", 43, "Kestrine.zip", hex(SodiumArchiveDigest().sha256(archive))};
    }

    // The same seed byte gives the same pair on every run, and different bytes give unrelated
    // pairs. The keys are kept as raw bytes, not hex, and are assigned with an explicit length
    // because they may contain zero bytes.
    static void keyPair(unsigned char seedByte, std::string* publicKey, std::string* secretKey) {
        unsigned char seed[crypto_sign_SEEDBYTES];
        std::fill(std::begin(seed), std::end(seed), seedByte);
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        unsigned char sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_seed_keypair(pk, sk, seed);
        publicKey->assign(reinterpret_cast<char*>(pk), sizeof pk);
        secretKey->assign(reinterpret_cast<char*>(sk), sizeof sk);
    }
    // Gives the raw 64-byte Ed25519 signature, apart from the message. The length pointer may be
    // null because that size is fixed. `secretKey` must be a full key from keyPair: libsodium
    // reads a fixed number of bytes from it and is told no size.
    static std::string sign(const std::string& message, const std::string& secretKey) {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), reinterpret_cast<const unsigned char*>(secretKey.data()));
        return std::string(reinterpret_cast<char*>(signature), sizeof signature);
    }

    // The feed's release offering version `version`, build `build`, with `signedManifest` signed by `key`.
    static ChangelogRelease offer(const std::string& version, std::int64_t build,
                                  const ReleaseManifest& signedManifest, const std::string& key) {
        // The feed's version and build are passed separately from the manifest so that a case can
        // make the two disagree. The manifest is encoded once and the signature is made over that
        // stored text, so it covers exactly the bytes the release carries.
        ChangelogRelease release{version, build, "2027-01-04", "Highlights", {}, signedManifest.encode(), ""};
        release.manifestSignature = hex(sign(release.manifest, key));
        return release;
    }

    // Holds the key, the running build and the expected archive name fixed, so that the outcome of
    // a case depends on its release alone.
    Status verify(const ChangelogRelease& release, ReleaseManifest* verified = nullptr) const {
        ReleaseManifest ignored;
        return UpdateSignature::verifyRelease(verifier, release, publicKey, running, "Kestrine.zip",
                                              verified ? verified : &ignored);
    }

    static constexpr std::int64_t running = 42;
    // Only hashed, never unpacked, so a ZIP signature, filler and a path are enough. It is 4 +
    // 5000 + 25 = 5029 bytes long.
    const std::string archive =
        std::string("PK\x03\x04", 4) + std::string(5000, 'k') + "Kestrine.app/bin/kestrine";
    SodiumSignatureVerifier verifier;
    SodiumArchiveDigest digest;
    std::string publicKey, secretKey, otherPublic, otherSecret;
    ReleaseManifest manifest;
};

// Expected both for a signature by another key and for text altered after signing: the message
// does not tell the two apart.
constexpr const char* notOurs = "The update is not signed by Kestrine's publisher";

// Only a newer release whose signed manifest agrees with the feed goes on to the download. The feed's
// numbers are the attacker's to choose; the manifest's are not.
TEST_F(UpdateSignatureTest, OnlyASignedNewerManifestThatAgreesWithTheFeedProceeds) {
    // `release` is a function, so each release is built inside the loop, under the trace that
    // names its case. `error` is the whole expected message, not a part of it.
    struct Case {
        const char* name;
        std::function<ChangelogRelease()> release;
        std::string error;  // empty: accepted
    };
    // Copies the changed version and build into the feed's fields too, so feed and manifest agree
    // and only the change itself can cause a refusal. The inner lambda takes `change` by value
    // because it runs after this call has returned; a reference would dangle.
    const auto with = [this](std::function<void(ReleaseManifest&)> change) {
        return [this, change] {
            ReleaseManifest changed = manifest;
            change(changed);
            return offer(changed.version, changed.build, changed, secretKey);
        };
    };
    const Case cases[] = {
        {"newer build", with([](auto&) {}), ""},
        {"older build", with([](auto& m) {
             m = {"1.2.0", 7, m.archive, m.sha256};
         }),
         "The update's signed build 7 is not newer than this build 42; it is not installed"},
        {"the running build", with([](auto& m) {
             // The boundary: an equal build is refused just like a lower one, so 43 is the lowest
             // build that passes.
             m = {"1.9.12", 42, m.archive, m.sha256};
         }),
         "The update's signed build 42 is not newer than this build 42; it is not installed"},
        // An old release's genuine manifest under the feed's newer number: the downgrade this closes.
        {"feed build above the signed one",
         [this] {
             // Build 7 is also older than the running 42, yet the expected message is the one
             // about feed and manifest disagreeing, so that check has to report first.
             ReleaseManifest old = {"1.2.0", 7, manifest.archive, manifest.sha256};
             return offer("1.9.13", 43, old, secretKey);
         },
         "The update server offers 1.9.13 (build 43), but its signed manifest is for 1.2.0 (build 7)"},
        {"feed version other than the signed one", [this] { return offer("2.0.0", 43, manifest, secretKey); },
         "The update server offers 2.0.0 (build 43), but its signed manifest is for 1.9.13 (build 43)"},
        {"signed by another key", [this] { return offer("1.9.13", 43, manifest, otherSecret); }, notOurs},
        {"another archive name", with([](auto& m) { m.archive = "Kestrine-arm64.zip"; }),
         "The update's signed manifest is for \"Kestrine-arm64.zip\", not for \"Kestrine.zip\""},
        {"no manifest", [] { return ChangelogRelease{"1.9.13", 43, "2027-01-04", "Highlights", {}, "", ""}; },
         "The update server offers 1.9.13 (build 43) without a signed manifest; Kestrine installs only "
         "signed "
         "releases"},
        {"a manifest without its signature",
         [this] {
             auto release = offer("1.9.13", 43, manifest, secretKey);
             // The manifest's text stays in place, but without a signature it counts as no signed
             // manifest and gets the same message as a release with neither.
             release.manifestSignature.clear();
             return release;
         },
         "The update server offers 1.9.13 (build 43) without a signed manifest; Kestrine installs only "
         "signed "
         "releases"},
        {"a signature cut short",
         [this] {
             auto release = offer("1.9.13", 43, manifest, secretKey);
             // A full signature is 128 digits. Cutting it to 126 leaves an even number of valid
             // digits, 63 whole bytes, so only the length is wrong, and it is reported as damage
             // rather than as a foreign signature.
             release.manifestSignature.resize(126);
             return release;
         },
         "The update's signature is damaged (it is not 64 bytes in hexadecimal)"},
        // The signature holds for the text as signed, not for a text that decodes to the same manifest.
        {"the manifest's text changed after signing",
         [this] {
             auto release = offer("1.9.13", 43, manifest, secretKey);
             // A space after the opening brace means nothing in JSON, so the text still decodes to
             // the same manifest; only the signed bytes differ.
             release.manifest.insert(1, " ");
             return release;
         },
         notOurs},
        {"signed text that is no manifest",
         [this] {
             // The signature over this text is valid, so the refusal has to come from decoding it.
             ChangelogRelease release{"1.9.13", 43, "2027-01-04", "Highlights", {}, "{\"build\": 43}", ""};
             release.manifestSignature = hex(sign(release.manifest, secretKey));
             return release;
         },
         "The update's signed manifest cannot be read: \"version\" is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh manifest for each case, so that values accepted earlier cannot show up in the
        // check of a refused one.
        ReleaseManifest verified;
        const Status status = verify(c.release(), &verified);
        if (c.error.empty()) {
            EXPECT_TRUE(status.ok()) << status.message();
            // This holds because the one accepted case leaves the baseline unchanged. Another
            // accepted case with different values would need its own expected manifest.
            EXPECT_EQ(verified, manifest);
        } else {
            EXPECT_EQ(status.message(), c.error);
            EXPECT_EQ(verified, ReleaseManifest{}) << "nothing of a refused manifest is handed on";
        }
    }
}

TEST_F(UpdateSignatureTest, TheArchiveMustBeTheOneTheManifestNames) {
    EXPECT_TRUE(UpdateSignature::verifyArchive(digest, manifest, archive).ok());
    const std::string differs =
        "The downloaded update is not the archive its signed manifest names: its SHA-256 differs";
    // First, middle and last byte, here offsets 0, 2514 and 5028: a digest that left out the head
    // or the tail of the archive would show up.
    for (const std::size_t at : {std::size_t{0}, archive.size() / 2, archive.size() - 1}) {
        std::string changed = archive;
        // Flipping the lowest bit always gives a different byte, for example 'k' (0x6B) becomes
        // 'j' (0x6A). The cast is there because the XOR yields an int.
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        EXPECT_EQ(UpdateSignature::verifyArchive(digest, manifest, changed).message(), differs)
            << "byte " << at;
    }
    // Extra bytes and an empty download get no message of their own; both simply have another
    // SHA-256.
    EXPECT_EQ(UpdateSignature::verifyArchive(digest, manifest, archive + "x").message(), differs);
    EXPECT_EQ(UpdateSignature::verifyArchive(digest, manifest, "").message(), differs);
}

// The release is one that passes with the full 32-byte key, so the key cut to 31 bytes is the sole
// cause, and the message blames the key rather than the release.
TEST_F(UpdateSignatureTest, AKeyOfTheWrongSizeChecksNothing) {
    ReleaseManifest verified;
    EXPECT_EQ(UpdateSignature::verifyRelease(verifier, offer("1.9.13", 43, manifest, secretKey),
                                             publicKey.substr(0, 31), running, "Kestrine.zip", &verified)
                  .message(),
              "The update cannot be checked: the built-in public key is not an Ed25519 key");
}

// The manifest's text is what gets signed, so its form is fixed: what is read writes back the same.
TEST(ReleaseManifestTest, ReadsWhatItWritesAndRefusesWhatIsNoManifest) {
    const ReleaseManifest manifest{"1.9.13", 43, "Kestrine.zip", std::string(64, 'a')};
    // Pins the exact bytes: members in alphabetical order, no spaces, the build as a bare number.
    // A change to any of these in encode alters the text that signatures are made over.
    EXPECT_EQ(manifest.encode(), "{\"archive\":\"Kestrine.zip\",\"build\":43,\"sha256\":\"" +
                                     std::string(64, 'a') + "\",\"version\":\"1.9.13\"}");
    EXPECT_EQ(ReleaseManifest::decode(manifest.encode()), manifest);

    const std::string sha = "\"sha256\": \"" + std::string(64, 'a') + "\"";
    // Each row after the first two spoils one member. For "build", 43.0 is refused although it
    // equals a whole number, 9223372036854775808 is one more than a signed 64-bit integer holds,
    // and "43" is a string. Uppercase digits are refused in "sha256", so a digest has a single
    // spelling.
    const struct {
        std::string text;
        std::string error;
    } refused[] = {
        {"", "not JSON: "},
        {"[]", "not a JSON object"},
        {"{\"build\": 43, \"archive\": \"Kestrine.zip\", " + sha + "}", "\"version\" is missing"},
        {"{\"version\": \"\", \"build\": 43, \"archive\": \"Kestrine.zip\", " + sha + "}",
         "\"version\" is not a short line of visible characters"},
        {"{\"version\": \"1.9.13\\n\", \"build\": 43, \"archive\": \"Kestrine.zip\", " + sha + "}",
         "\"version\" is not a short line of visible characters"},
        {"{\"version\": \"1.9.13\", \"build\": 0, \"archive\": \"Kestrine.zip\", " + sha + "}",
         "\"build\" is not a positive whole number"},
        {"{\"version\": \"1.9.13\", \"build\": 43.0, \"archive\": \"Kestrine.zip\", " + sha + "}",
         "\"build\" is not a positive whole number"},
        {"{\"version\": \"1.9.13\", \"build\": 9223372036854775808, \"archive\": \"Kestrine.zip\", " + sha +
             "}",
         "\"build\" is not a positive whole number"},
        {"{\"version\": \"1.9.13\", \"build\": \"43\", \"archive\": \"Kestrine.zip\", " + sha + "}",
         "\"build\" is not a positive whole number"},
        {"{\"version\": \"1.9.13\", \"build\": 43, \"archive\": \"../Kestrine.zip\", " + sha + "}",
         "\"archive\" is not a file name"},
        {"{\"version\": \"1.9.13\", \"build\": 43, \"archive\": \"Kestrine.zip\", \"sha256\": \"" +
             std::string(64, 'A') + "\"}",
         "\"sha256\" is not 64 lowercase hexadecimal digits"},
        {"{\"version\": \"1.9.13\", \"build\": 43, \"archive\": \"Kestrine.zip\", \"sha256\": \"abc\"}",
         "\"sha256\" is not 64 lowercase hexadecimal digits"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(ReleaseManifest::decode(c.text, &error), std::nullopt);
        // Only the start is compared, because "not JSON: " is followed by further detail that this
        // test does not fix.
        EXPECT_TRUE(error.starts_with(c.error)) << error;
    }
    // Members a later release may add are no reason to refuse one.
    EXPECT_EQ(
        ReleaseManifest::decode("{\"version\": \"1.9.13\", \"build\": 43, \"archive\": \"Kestrine.zip\", " +
                                sha + ", \"notes\": 1}"),
        manifest);
}

}  // namespace
}  // namespace kestrine
