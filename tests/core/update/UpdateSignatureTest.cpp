#include "core/update/UpdateSignature.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include "net/SodiumSignatureVerifier.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

// A key pair from a fixed seed and an archive signed with it, the way a release is signed.
class UpdateSignatureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_GE(sodium_init(), 0); }

    UpdateSignatureTest() {
        keyPair(1, &publicKey, &secretKey);
        archive = std::string("PK\x03\x04", 4) + std::string(5000, 'k') + "Kestrine.app/bin/kestrine";
        signature = sign(archive, secretKey);
    }

    static void keyPair(unsigned char seedByte, std::string* publicKey, std::string* secretKey) {
        unsigned char seed[crypto_sign_SEEDBYTES];
        std::fill(std::begin(seed), std::end(seed), seedByte);
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        unsigned char sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_seed_keypair(pk, sk, seed);
        publicKey->assign(reinterpret_cast<char*>(pk), sizeof pk);
        secretKey->assign(reinterpret_cast<char*>(sk), sizeof sk);
    }
    static std::string sign(const std::string& message, const std::string& secretKey) {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), reinterpret_cast<const unsigned char*>(secretKey.data()));
        return std::string(reinterpret_cast<char*>(signature), sizeof signature);
    }

    Status check(const std::string& bytes, const std::string& signatureBytes, const std::string& key) const {
        return UpdateSignature::verify(verifier, bytes, signatureBytes, key);
    }

    SodiumSignatureVerifier verifier;
    std::string publicKey, secretKey, archive, signature;
};

constexpr const char* notOurs = "The update is not signed by Kestrine's publisher";

TEST_F(UpdateSignatureTest, TheArchiveAsSignedVerifies) {
    const Status status = check(archive, signature, publicKey);
    EXPECT_TRUE(status.ok()) << status.message();
}

TEST_F(UpdateSignatureTest, AnotherKeysSignatureIsRefused) {
    std::string otherPublic, otherSecret;
    keyPair(2, &otherPublic, &otherSecret);
    EXPECT_EQ(check(archive, signature, otherPublic).message(), notOurs);
    EXPECT_EQ(check(archive, sign(archive, otherSecret), publicKey).message(), notOurs);
}

// One bit anywhere, in the archive or in the signature, and the archive is not the one published.
TEST_F(UpdateSignatureTest, AnyFlippedBitIsRefused) {
    for (const std::size_t at : {std::size_t{0}, archive.size() / 2, archive.size() - 1}) {
        std::string changed = archive;
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        EXPECT_EQ(check(changed, signature, publicKey).message(), notOurs) << "archive byte " << at;
    }
    for (const std::size_t at : {std::size_t{0}, std::size_t{31}, std::size_t{63}}) {
        std::string changed = signature;
        changed[at] = static_cast<char>(changed[at] ^ 0x80);
        EXPECT_EQ(check(archive, changed, publicKey).message(), notOurs) << "signature byte " << at;
    }
    EXPECT_EQ(check(archive + "x", signature, publicKey).message(), notOurs) << "a byte appended";
    EXPECT_EQ(check(archive.substr(1), signature, publicKey).message(), notOurs) << "a byte cut off";
}

TEST_F(UpdateSignatureTest, ASignatureOfTheWrongSizeIsDamaged) {
    EXPECT_EQ(check(archive, signature.substr(0, 63), publicKey).message(),
              "The update's signature is damaged (63 bytes instead of 64)");
    EXPECT_EQ(check(archive, "", publicKey).message(),
              "The update's signature is damaged (0 bytes instead of 64)");
    // The signature followed by a line break, as an editor might save it, is not the signature either.
    EXPECT_FALSE(check(archive, signature + "\n", publicKey).ok());
}

TEST_F(UpdateSignatureTest, AKeyOfTheWrongSizeChecksNothing) {
    EXPECT_EQ(check(archive, signature, publicKey.substr(0, 31)).message(),
              "The update cannot be checked: the built-in public key is not an Ed25519 key");
}

TEST_F(UpdateSignatureTest, ChecksTheArchiveFileByteForByte) {
    test::TempHome home;
    const auto file = home.write("Kestrine.zip", archive);
    EXPECT_TRUE(UpdateSignature::verifyFile(verifier, file, signature, publicKey).ok());
    home.write("Kestrine.zip", archive + "\n");
    EXPECT_EQ(UpdateSignature::verifyFile(verifier, file, signature, publicKey).message(), notOurs);
    EXPECT_EQ(
        UpdateSignature::verifyFile(verifier, home.path() / "missing.zip", signature, publicKey).message(),
        "The update archive " + (home.path() / "missing.zip").string() + " does not exist");
}

}  // namespace
}  // namespace kestrine
