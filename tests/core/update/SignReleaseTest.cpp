#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/update/UpdatePublicKey.h"
#include "core/update/UpdateSignature.h"
#include "core/util/ProcessRunner.h"
#include "net/SodiumSignatureVerifier.h"
#include "support/FileContents.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;

// scripts/sign-release with the helper this build made.
ProcessRunner::Result signRelease(const std::vector<std::string>& args) {
    std::vector<std::string> argv{KESTRINE_SIGN_RELEASE};
    argv.insert(argv.end(), args.begin(), args.end());
    return ProcessRunner::run(argv, std::nullopt, std::chrono::seconds(60),
                              {{"KESTRINE_SIGN_TOOL", KESTRINE_SIGN_TOOL}});
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(SignReleaseTest, SignsArchivesThatTheProgramAcceptsWithThePrintedKey) {
    test::TempHome home;
    const fs::path keys = home.path() / "secrets/kestrine";
    const auto made = signRelease({"--new-key", keys.string()});
    ASSERT_TRUE(made.succeeded()) << made.output;
    EXPECT_EQ(modeOf(keys), 0700u);
    EXPECT_EQ(modeOf(keys / "kestrine-update.key"), 0600u);
    std::string publicHex = test::fileContents(keys / "kestrine-update.pub");
    ASSERT_EQ(publicHex.size(), 65u);
    publicHex.pop_back();
    EXPECT_NE(made.output.find("-DKESTRINE_UPDATE_PUBLIC_KEY=" + publicHex), std::string::npos)
        << made.output;

    const fs::path archive =
        home.write("release/Kestrine.zip", std::string("PK\x03\x04", 4) + "release bytes");
    const auto signedArchive = signRelease({(keys / "kestrine-update.key").string(), archive.string()});
    ASSERT_TRUE(signedArchive.succeeded()) << signedArchive.output;
    const std::string signature = test::fileContents(archive.string() + ".sig");
    SodiumSignatureVerifier verifier;
    const Status accepted =
        UpdateSignature::verifyFile(verifier, archive, signature, UpdatePublicKey::fromHex(publicHex));
    EXPECT_TRUE(accepted.ok()) << accepted.message();

    // A second key in the same place would orphan every release signed with the first.
    const std::string key = test::fileContents(keys / "kestrine-update.key");
    EXPECT_FALSE(signRelease({"--new-key", keys.string()}).succeeded());
    EXPECT_EQ(test::fileContents(keys / "kestrine-update.key"), key);
}

TEST(SignReleaseTest, KeepsThePrivateKeyPrivate) {
    test::TempHome home;
    // Never inside a work tree, where a commit would publish it; this repository is one.
    const fs::path inRepository = fs::path(KESTRINE_SOURCE_DIR) / "release-keys-test";
    EXPECT_FALSE(signRelease({"--new-key", inRepository.string()}).succeeded());
    EXPECT_FALSE(fs::exists(inRepository));
    ASSERT_TRUE(ProcessRunner::run({"git", "init", "-q", (home.path() / "project").string()}).succeeded());
    EXPECT_FALSE(signRelease({"--new-key", (home.path() / "project/keys").string()}).succeeded());
    EXPECT_FALSE(fs::exists(home.path() / "project/keys"));

    // A key others could read is no longer a secret one.
    ASSERT_TRUE(signRelease({"--new-key", (home.path() / "keys").string()}).succeeded());
    fs::permissions(home.path() / "keys/kestrine-update.key", fs::perms::others_read, fs::perm_options::add);
    const fs::path archive = home.write("Kestrine.zip", "archive");
    const auto refused = signRelease({(home.path() / "keys/kestrine-update.key").string(), archive.string()});
    EXPECT_FALSE(refused.succeeded());
    EXPECT_FALSE(fs::exists(archive.string() + ".sig"));
}

}  // namespace
}  // namespace kestrine
