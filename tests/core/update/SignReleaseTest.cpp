#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/update/Changelog.h"
#include "core/update/ReleaseManifest.h"
#include "core/update/UpdatePublicKey.h"
#include "core/update/UpdateSignature.h"
#include "core/util/ProcessRunner.h"
#include "net/SodiumArchiveDigest.h"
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

// A feed of two releases as the publisher writes it, before signing.
const std::string feedText = R"([
  {"version": "1.9.13", "build": 43, "date": "2027-01-04", "highlights": "New", "changes": []},
  {"version": "1.9.12", "build": 42, "date": "2026-12-16", "highlights": "Old", "changes": []}
]
)";

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(SignReleaseTest, SignsReleasesThatTheProgramAcceptsWithThePrintedKey) {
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

    const std::string bytes = std::string("PK\x03\x04", 4) + "release bytes";
    const fs::path archive = home.write("release/Kestrine.zip", bytes);
    const fs::path feed = home.write("release/changelog.json", feedText);
    const auto signedRelease =
        signRelease({(keys / "kestrine-update.key").string(), archive.string(), feed.string()});
    ASSERT_TRUE(signedRelease.succeeded()) << signedRelease.output;

    // The program accepts the feed's newest release and the archive it names, and nothing older.
    const auto releases = Changelog::decode(test::fileContents(feed));
    ASSERT_TRUE(releases);
    ASSERT_EQ(releases->size(), 2u);
    EXPECT_TRUE(releases->back().manifest.empty()) << "only the newest release is signed";
    SodiumSignatureVerifier verifier;
    SodiumArchiveDigest digest;
    ReleaseManifest manifest;
    const Status accepted = UpdateSignature::verifyRelease(
        verifier, releases->front(), UpdatePublicKey::fromHex(publicHex), 42, "Kestrine.zip", &manifest);
    ASSERT_TRUE(accepted.ok()) << accepted.message();
    EXPECT_EQ(manifest.version, "1.9.13");
    EXPECT_EQ(manifest.build, 43);
    EXPECT_TRUE(UpdateSignature::verifyArchive(digest, manifest, bytes).ok());
    EXPECT_FALSE(UpdateSignature::verifyArchive(digest, manifest, bytes + "x").ok());
    // The archive's own signature, which programs from before the manifest check.
    EXPECT_TRUE(verifier.verify(bytes, test::fileContents(archive.string() + ".sig"),
                                UpdatePublicKey::fromHex(publicHex)));

    // Signing again (a rebuilt archive) replaces the manifest.
    home.write("release/Kestrine.zip", bytes + "rebuilt");
    ASSERT_TRUE(
        signRelease({(keys / "kestrine-update.key").string(), archive.string(), feed.string()}).succeeded());
    const auto resigned = Changelog::decode(test::fileContents(feed));
    ASSERT_TRUE(resigned);
    ASSERT_TRUE(UpdateSignature::verifyRelease(verifier, resigned->front(),
                                               UpdatePublicKey::fromHex(publicHex), 42, "Kestrine.zip",
                                               &manifest)
                    .ok());
    EXPECT_TRUE(UpdateSignature::verifyArchive(digest, manifest, bytes + "rebuilt").ok());

    // Nothing is signed for a feed the program could not read or an archive it would not download.
    const fs::path broken = home.write("release/broken.json", "[{\"version\": \"1.9.13\"}]");
    EXPECT_FALSE(signRelease({(keys / "kestrine-update.key").string(), archive.string(), broken.string()})
                     .succeeded());
    EXPECT_EQ(test::fileContents(broken), "[{\"version\": \"1.9.13\"}]");
    const fs::path renamed = home.write("release/Kestrine-1.9.13.zip", bytes);
    EXPECT_FALSE(
        signRelease({(keys / "kestrine-update.key").string(), renamed.string(), feed.string()}).succeeded());
    EXPECT_FALSE(fs::exists(renamed.string() + ".sig"));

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
    const fs::path feed = home.write("changelog.json", feedText);
    const auto refused =
        signRelease({(home.path() / "keys/kestrine-update.key").string(), archive.string(), feed.string()});
    EXPECT_FALSE(refused.succeeded());
    EXPECT_FALSE(fs::exists(archive.string() + ".sig"));
    EXPECT_EQ(test::fileContents(feed), feedText);
}

}  // namespace
}  // namespace kestrine
