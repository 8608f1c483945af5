#include "core/update/UpdateInstaller.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <tuple>

#include "core/prefs/AppDefaults.h"
#include "core/prefs/Preferences.h"
#include "core/update/ReleaseManifest.h"
#include "core/update/RunningBundle.h"
#include "core/update/UpdateAddress.h"
#include "core/util/Uuid.h"
#include "net/CurlHttpClient.h"
#include "net/LibarchiveExtractor.h"
#include "net/SodiumArchiveDigest.h"
#include "net/SodiumSignatureVerifier.h"
#include "support/Eventually.h"
#include "support/FileContents.h"
#include "support/FolderServer.h"
#include "support/HoldingProcess.h"
#include "support/LogCapture.h"
#include "support/ManualMainQueue.h"
#include "support/TempHome.h"
#include "support/Unprivileged.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;

// One entry of a test archive; `content` is a file's bytes or a link's target.
struct Entry {
    enum Kind { file, folder, link };
    std::string path;
    Kind kind = file;
    std::string content;
    int mode = 0644;
};

// A zip archive of `entries` in their order, written by libarchive as a release tool would.
std::string zipOf(const std::vector<Entry>& entries) {
    std::string buffer(16 << 20, '\0');
    std::size_t used = 0;
    archive* zip = archive_write_new();
    archive_write_set_format_zip(zip);
    archive_write_open_memory(zip, buffer.data(), buffer.size(), &used);
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        archive_entry_set_perm(entry, e.mode);
        archive_entry_set_size(entry, e.kind == Entry::file ? static_cast<la_int64_t>(e.content.size()) : 0);
        archive_entry_set_filetype(entry, e.kind == Entry::file     ? AE_IFREG
                                          : e.kind == Entry::folder ? AE_IFDIR
                                                                    : AE_IFLNK);
        if (e.kind == Entry::link)
            archive_entry_set_symlink(entry, e.content.c_str());
        EXPECT_EQ(archive_write_header(zip, entry), ARCHIVE_OK) << archive_error_string(zip);
        if (e.kind == Entry::file)
            archive_write_data(zip, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    archive_write_close(zip);
    archive_write_free(zip);
    buffer.resize(used);
    return buffer;
}

// Every folder, file and link below `root` with its kind, permissions and bytes or target.
using Tree = std::map<std::string, std::string>;
Tree snapshot(const fs::path& root) {
    Tree tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::file_status status = it->symlink_status();
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.permissions()) & 07777);
        const std::string name = it->path().lexically_relative(root).string();
        if (fs::is_symlink(status))
            tree[name] = "link -> " + fs::read_symlink(it->path()).string();
        else if (fs::is_directory(status))
            tree[name] = std::string("folder ") + mode;
        else
            tree[name] = std::string("file ") + mode + " " + test::fileContents(it->path());
    }
    return tree;
}

// What `entries` become below "Kestrine.app" once unpacked.
Tree treeOf(const std::vector<Entry>& entries) {
    Tree tree;
    for (const Entry& e : entries) {
        const std::string name =
            fs::path(e.path).lexically_relative("Kestrine.app").lexically_normal().string();
        if (name.empty() || name == "." || name == "./" || name.starts_with(".."))
            continue;
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", e.mode);
        tree[name.ends_with("/") ? name.substr(0, name.size() - 1) : name] =
            e.kind == Entry::link     ? "link -> " + e.content
            : e.kind == Entry::folder ? std::string("folder ") + mode
                                      : std::string("file ") + mode + " " + e.content;
    }
    return tree;
}

// Content no compression can shrink, so that most of an archive holding it is this file's data.
std::string noise(std::size_t size) {
    std::mt19937 engine(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(engine());
    return bytes;
}

// The version on offer, as the feed and the signed manifest name it.
constexpr const char* offeredVersion = "1.9.13";
constexpr std::int64_t offeredBuild = 43;
constexpr std::int64_t runningBuild = 42;

// A new program that answers "--version" like the offered release and, started, says so (into "started"
// in `home`) and marks its start for the relaunch.
std::string startingProgram(const fs::path& home) {
    return "#!/bin/sh\n"
           "if [ \"$1\" = --version ]; then echo 'Kestrine 1.9.13 (43)'; exit 0; fi\n"
           "echo \"new $#\" > '" +
           (home / "started").string() +
           "'\n"
           "[ -z \"$KESTRINE_UPDATE_STARTED\" ] || : > \"$KESTRINE_UPDATE_STARTED\"\n";
}

// The new version: `program` (startingProgram unless given), a library with its link, a changelog.
std::vector<Entry> newVersion(const fs::path& home, const std::string& program = {}) {
    return {
        {"Kestrine.app/", Entry::folder, "", 0755},
        {"Kestrine.app/bin/", Entry::folder, "", 0755},
        {"Kestrine.app/bin/kestrine", Entry::file, program.empty() ? startingProgram(home) : program, 0755},
        {"Kestrine.app/lib/", Entry::folder, "", 0755},
        {"Kestrine.app/lib/libk.so.2", Entry::file, "new library", 0644},
        {"Kestrine.app/lib/libk.so", Entry::link, "libk.so.2"},
        {"Kestrine.app/share/", Entry::folder, "", 0755},
        {"Kestrine.app/share/kestrine/", Entry::folder, "", 0700},
        {"Kestrine.app/share/kestrine/changelog.json", Entry::file, "[{\"new\": true}]", 0600},
    };
}

class UpdateInstallerTest : public ::testing::Test {
protected:
    // Python takes a while to start, so one server serves the whole suite, each test its own folder.
    static void SetUpTestSuite() {
        ASSERT_GE(sodium_init(), 0);
        sites = fs::temp_directory_path() / ("kestrine-sites-" + Uuid::random());
        fs::create_directories(sites);
        server = std::make_unique<test::FolderServer>(sites);
    }
    static void TearDownTestSuite() {
        server.reset();
        fs::remove_all(sites);
    }

    UpdateInstallerTest() {
        keyPair(1, &publicKey, &secretKey);
        // The installed version, with what an unpacked bundle holds: private and executable files, a
        // library link and an empty folder.
        fs::create_directories(bundle / "bin");
        fs::create_directories(bundle / "lib");
        fs::create_directories(bundle / "share/kestrine");
        fs::create_directories(bundle / "empty");
        fs::permissions(bundle / "empty", fs::perms::owner_all);
        writeFile(bundle / "bin/kestrine",
                  "#!/bin/sh\necho \"old $KESTRINE_UPDATE_DID_NOT_START\" > '" + marker.string() + "'\n",
                  0755);
        writeFile(bundle / "lib/libk.so.1", "old library", 0755);
        fs::create_symlink("libk.so.1", bundle / "lib/libk.so");
        writeFile(bundle / "share/kestrine/changelog.json", "[]", 0644);
        writeFile(bundle / "share/kestrine/private", "old", 0600);
        installed = snapshot(bundle);
        defaults.set(prefs::updateBaseURL.key, address);
    }
    ~UpdateInstallerTest() override { fs::remove_all(site); }

    static void writeFile(const fs::path& path, const std::string& content, int mode) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        fs::permissions(path, static_cast<fs::perms>(mode));
    }
    static fs::path made(const fs::path& folder) {
        fs::create_directories(folder);
        return folder;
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
    static std::string hex(const std::string& bytes) {
        std::string text(bytes.size() * 2 + 1, '\0');
        sodium_bin2hex(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size());
        text.pop_back();
        return text;
    }
    static std::string sign(const std::string& message, const std::string& key) {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), reinterpret_cast<const unsigned char*>(key.data()));
        return std::string(reinterpret_cast<char*>(signature), sizeof signature);
    }
    // The manifest the publisher signs for `archive` as the offered release.
    static ReleaseManifest manifestOf(const std::string& archive) {
        return {offeredVersion, offeredBuild, "Kestrine.zip", hex(SodiumArchiveDigest().sha256(archive))};
    }

    // Puts `archive` on the server and the feed that offers the release, with `manifest` signed by
    // `key` (the feed carries none when either is absent).
    void publish(const std::string& archive, const std::optional<ReleaseManifest>& manifest,
                 const std::optional<std::string>& key) {
        writeFile(site / "kestrine/Kestrine.zip", archive, 0644);
        nlohmann::json release = {{"version", offeredVersion},
                                  {"build", offeredBuild},
                                  {"date", "2027-01-04"},
                                  {"highlights", "Better"},
                                  {"changes", nlohmann::json::array()}};
        if (manifest && key) {
            release["manifest"] = manifest->encode();
            release["manifestSignature"] = hex(sign(manifest->encode(), *key));
        }
        writeFile(site / "kestrine/changelog.json", nlohmann::json::array({release}).dump(), 0644);
    }
    void publishSigned(const std::string& archive) { publish(archive, manifestOf(archive), secretKey); }

    UpdateInstaller::Setting setting() const {
        UpdateInstaller::Setting setting;
        setting.bundle = bundle;
        setting.temporaryFolder = temporary;
        setting.pid = oldProcess->pid();
        setting.publicKey = publicKey;
        setting.runningBuild = runningBuild;
        // Bounds for programs of these tests, which answer at once or never.
        setting.versionTimeout = std::chrono::milliseconds(500);
        setting.startLimit = std::chrono::seconds(1);
        return setting;
    }
    std::unique_ptr<UpdateInstaller> makeInstaller(UpdateInstaller::Setting setting) {
        UpdateInstaller::Backends backends{
            std::make_shared<CurlHttpClient>(), std::make_shared<SodiumSignatureVerifier>(),
            std::make_shared<SodiumArchiveDigest>(), std::make_shared<LibarchiveExtractor>(),
            [this](UpdateInstaller::Task task) { background.push_back(task); }};
        auto made = std::make_unique<UpdateInstaller>(defaults, queue, std::move(backends),
                                                      std::move(setting), [this] { ++quits; });
        made->subscribe([this, installer = made.get()] { states.push_back(installer->isDownloading()); });
        return made;
    }

    // One click on "Update Now", run to its end: the background work here, then the main queue.
    void install(UpdateInstaller& installer) {
        installer.downloadAndInstall();
        for (std::size_t i = 0; i < background.size(); ++i)
            background[i]();
        background.clear();
        queue.runPending();
    }

    // Ends the stand-in for the running program and waits until the relaunch has settled: the last
    // program it started wrote `said`, and nothing but the bundle is left beside the bundle. The
    // relaunch must not outlive the test's folders.
    void expectRelaunched(const std::string& said) {
        oldProcess.reset();
        const std::vector<std::string> alone{"Kestrine.app"};
        const bool settled = test::eventually(
            [&] { return test::fileContents(marker) == said && besideTheBundle() == alone; });
        EXPECT_TRUE(settled) << "the program started last wrote \"" << test::fileContents(marker) << "\"; "
                             << besideTheBundle().size() << " entries beside the bundle";
    }

    std::vector<std::string> besideTheBundle() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(bundle.parent_path()))
            names.push_back(entry.path().filename().string());
        return names;
    }
    std::vector<std::string> workingFolders() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temporary))
            names.push_back(entry.path().filename().string());
        return names;
    }

    static inline fs::path sites;
    static inline std::unique_ptr<test::FolderServer> server;

    test::TempHome home;
    const std::string siteName = Uuid::random();
    const fs::path site = made(sites / siteName);
    const std::string address = server->address() + "/" + siteName + "/kestrine";
    const fs::path bundle = home.path() / "opt/Kestrine.app";
    const fs::path temporary = made(home.path() / "tmp");
    const fs::path marker = home.path() / "started";
    AppDefaults defaults{home.configDir() / "kestrine/preferences.json"};
    test::ManualMainQueue queue;
    std::vector<UpdateInstaller::Task> background;
    // Stands in for the running program, whose end the relaunch waits for.
    std::optional<test::HoldingProcess> oldProcess{std::in_place, home.write("held", ""), home.path(), false};
    std::string publicKey, secretKey;
    Tree installed;
    int quits = 0;
    std::vector<bool> states;  // isDownloading at each notification
};

TEST_F(UpdateInstallerTest, InstallsASignedUpdateAndStartsItOnceThisProcessHasGone) {
    const auto entries = newVersion(home.path());
    publishSigned(zipOf(entries));
    test::LogCapture log;
    auto installer = makeInstaller(setting());
    ASSERT_TRUE(installer->canInstallInPlace());

    installer->downloadAndInstall();
    installer->downloadAndInstall();  // a second click while the first runs
    EXPECT_EQ(background.size(), 1u);
    EXPECT_TRUE(installer->isDownloading());
    for (auto& task : background)
        task();
    background.clear();
    EXPECT_EQ(quits, 0) << "quits only from the main queue";
    queue.runPending();

    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(installer->isDownloading());
    EXPECT_EQ(installer->downloadError(), std::nullopt);
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(snapshot(bundle), treeOf(entries));
    EXPECT_TRUE(workingFolders().empty()) << "the working folder is removed";
    // The old version is kept, as it was, until the new one has started.
    const auto beside = besideTheBundle();
    ASSERT_EQ(beside.size(), 2u);
    const fs::path previous = bundle.parent_path() / (beside[0] == "Kestrine.app" ? beside[1] : beside[0]);
    EXPECT_EQ(snapshot(previous), installed);

    // The new program waits for the old one to end; once it has marked its start, the old version goes.
    EXPECT_FALSE(fs::exists(marker));
    expectRelaunched("new 0\n");
    EXPECT_EQ(snapshot(bundle), treeOf(entries));
}

// /tmp is often a file system of its own; the bundle is then copied beside the installed one first.
TEST_F(UpdateInstallerTest, InstallsFromATemporaryFolderOnAnotherFileSystem) {
    struct stat here {
    }, there{};
    if (::stat("/dev/shm", &there) != 0 || ::stat(home.path().c_str(), &here) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const fs::path elsewhere = "/dev/shm/kestrine-test-" + Uuid::random();
    fs::create_directories(elsewhere);
    const auto entries = newVersion(home.path());
    publishSigned(zipOf(entries));
    auto changed = setting();
    changed.temporaryFolder = elsewhere;
    auto installer = makeInstaller(changed);
    install(*installer);
    const bool leftovers = !fs::is_empty(elsewhere);
    fs::remove_all(elsewhere);

    EXPECT_EQ(installer->downloadError(), std::nullopt);
    EXPECT_EQ(snapshot(bundle), treeOf(entries));
    EXPECT_FALSE(leftovers);
    expectRelaunched("new 0\n");
}

// What the server offers beside the archive.
enum class Offer {
    signedByUs,          // the feed's release with the archive's manifest, signed with our key
    signedByAnotherKey,  // the same signed with another key
    withoutManifest,     // the feed's release alone
    forOtherBytes,       // our signed manifest of another archive: the archive was swapped
    olderRelease,        // our genuine manifest of an older release under the feed's newer number
    withoutArchive,      // all but the archive
};

struct RefusedArchive {
    const char* name;
    std::function<std::string(const fs::path& home)> archive;
    Offer offer;
    std::string error;  // "{home}" stands for the temporary home
};

void PrintTo(const RefusedArchive& c, std::ostream* out) {
    *out << c.name;
}

class UpdateInstallerRefusalTest : public UpdateInstallerTest,
                                   public ::testing::WithParamInterface<RefusedArchive> {};

std::vector<Entry> with(std::vector<Entry> entries, const std::vector<Entry>& more) {
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
}

constexpr const char* unzipFailed = "Failed to unzip update";
constexpr const char* missingApp = "Update archive missing Kestrine.app";

const RefusedArchive refusedArchives[] = {
    {"NothingOnTheServer", nullptr, Offer::withoutManifest,
     "Could not read the update server's feed: the server answered HTTP 404"},
    {"NoArchiveOnTheServer", [](const fs::path& home) { return zipOf(newVersion(home)); },
     Offer::withoutArchive, "Could not download the update: the server answered HTTP 404"},
    {"Unsigned", [](const fs::path& home) { return zipOf(newVersion(home)); }, Offer::withoutManifest,
     "The update server offers 1.9.13 (build 43) without a signed manifest; Kestrine installs only signed "
     "releases"},
    {"SignedWithAnotherKey", [](const fs::path& home) { return zipOf(newVersion(home)); },
     Offer::signedByAnotherKey, "The update is not signed by Kestrine's publisher"},
    {"AnotherArchiveInItsPlace", [](const fs::path& home) { return zipOf(newVersion(home)); },
     Offer::forOtherBytes,
     "The downloaded update is not the archive its signed manifest names: its SHA-256 differs"},
    {"AnOlderSignedReleaseOfferedAsNewer", [](const fs::path& home) { return zipOf(newVersion(home)); },
     Offer::olderRelease,
     "The update server offers 1.9.13 (build 43), but its signed manifest is for 1.2.0 (build 7)"},
    {"NotAZip", [](const fs::path&) { return std::string(4000, 'z'); }, Offer::signedByUs, unzipFailed},
    {"CutShort",
     [](const fs::path& home) {
         const std::string whole =
             zipOf(with(newVersion(home), {{"Kestrine.app/lib/big", Entry::file, noise(200000)}}));
         return whole.substr(0, whole.size() / 2);
     },
     Offer::signedByUs, unzipFailed},
    {"DamagedData",
     [](const fs::path& home) {
         std::vector<Entry> entries = {{"Kestrine.app/big", Entry::file, noise(200000)}};
         std::string zip = zipOf(with(entries, newVersion(home)));
         zip[zip.size() / 3] = static_cast<char>(zip[zip.size() / 3] ^ 0x40);
         return zip;
     },
     Offer::signedByUs, unzipFailed},
    {"NoKestrineApp",
     [](const fs::path&) {
         return zipOf({{"Other.app/bin/kestrine", Entry::file, "#!/bin/sh\n", 0755}});
     },
     Offer::signedByUs, missingApp},
    {"KestrineAppWithoutItsProgram",
     [](const fs::path&) {
         return zipOf({{"Kestrine.app/share/readme", Entry::file, "hello"}});
     },
     Offer::signedByUs, missingApp},
    {"KestrineAppIsALink",
     [](const fs::path&) {
         return zipOf({{"Other.app/bin/kestrine", Entry::file, "#!/bin/sh\n", 0755},
                       {"Kestrine.app", Entry::link, "Other.app"}});
     },
     Offer::signedByUs, missingApp},
    {"AbsoluteEntry",
     [](const fs::path& home) {
         return zipOf(with(newVersion(home), {{(home / "escaped").string(), Entry::file, "x"}}));
     },
     Offer::signedByUs, "The update archive was refused: the entry \"{home}/escaped\" has an absolute path"},
    {"ParentEntry",
     [](const fs::path& home) {
         return zipOf(with(newVersion(home), {{"../escaped", Entry::file, "x"}}));
     },
     Offer::signedByUs, "The update archive was refused: the entry \"../escaped\" leads out of its folder"},
    {"ParentInsideEntry",
     [](const fs::path& home) {
         return zipOf(with(newVersion(home), {{"Kestrine.app/../../escaped", Entry::file, "x"}}));
     },
     Offer::signedByUs,
     "The update archive was refused: the entry \"Kestrine.app/../../escaped\" leads out of its folder"},
    {"LinkOutside",
     [](const fs::path& home) {
         return zipOf(with(newVersion(home), {{"Kestrine.app/lib/evil", Entry::link, "../../../escaped"}}));
     },
     Offer::signedByUs,
     "The update archive was refused: the link \"Kestrine.app/lib/evil\" points outside the update"},
    // Written through a link that leads out, the file would land beside the working folder.
    {"FileThroughALinkOutside",
     [](const fs::path& home) {
         return zipOf(with(newVersion(home), {{"Kestrine.app/out", Entry::link, "../.."},
                                              {"Kestrine.app/out/escaped", Entry::file, "x"}}));
     },
     Offer::signedByUs,
     "The update archive was refused: the link \"Kestrine.app/out\" points outside the update"},
    {"AbsoluteLink",
     [](const fs::path& home) {
         return zipOf(with(newVersion(home), {{"Kestrine.app/etc", Entry::link, "/etc"}}));
     },
     Offer::signedByUs,
     "The update archive was refused: the link \"Kestrine.app/etc\" points to an absolute path"},
    // Each link alone stays inside; "y" turns the first one's way into one out of the folder.
    {"LinksThatCombineIntoAWayOut",
     [](const fs::path& home) {
         return zipOf(with(newVersion(home), {{"Kestrine.app/d/", Entry::folder, "", 0755},
                                              {"Kestrine.app/d/l", Entry::link, "y/../../escaped"},
                                              {"Kestrine.app/d/y", Entry::link, ".."}}));
     },
     Offer::signedByUs,
     "The update archive was refused: the link \"Kestrine.app/d/l\" points outside the update"},
};

TEST_P(UpdateInstallerRefusalTest, FailsWithItsTextAndLeavesTheInstalledBundleAsItWas) {
    const RefusedArchive& c = GetParam();
    if (c.archive) {
        const std::string archive = c.archive(home.path());
        std::string otherPublic, otherSecret;
        keyPair(2, &otherPublic, &otherSecret);
        ReleaseManifest manifest = manifestOf(archive);
        if (c.offer == Offer::forOtherBytes)
            manifest = manifestOf(zipOf(newVersion(home.path(), "#!/bin/sh\necho other\n")));
        if (c.offer == Offer::olderRelease)
            manifest = {"1.2.0", 7, manifest.archive, manifest.sha256};
        publish(archive, c.offer == Offer::withoutManifest ? std::nullopt : std::optional(manifest),
                c.offer == Offer::signedByAnotherKey ? otherSecret : secretKey);
        if (c.offer == Offer::withoutArchive)
            fs::remove(site / "kestrine/Kestrine.zip");
    }
    std::string error = c.error;
    if (const auto at = error.find("{home}"); at != std::string::npos)
        error.replace(at, 6, home.path().string());
    test::LogCapture log;
    auto installer = makeInstaller(setting());
    install(*installer);

    EXPECT_EQ(installer->downloadError(), error);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[UpdateChecker] Install failed: " + error});
    EXPECT_FALSE(installer->isDownloading());
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(snapshot(bundle), installed);
    EXPECT_EQ(besideTheBundle(), std::vector<std::string>{"Kestrine.app"});
    for (const fs::path& outside :
         {home.path() / "escaped", temporary / "escaped", bundle.parent_path() / "escaped"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside))) << outside;
    // An archive we did not sign is never unpacked: the working folder holds the download alone.
    if (c.offer != Offer::signedByUs) {
        for (const auto& folder : fs::directory_iterator(temporary)) {
            for (const auto& entry : fs::directory_iterator(folder))
                EXPECT_EQ(entry.path().filename(), "Kestrine.zip");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, UpdateInstallerRefusalTest, ::testing::ValuesIn(refusedArchives),
                         [](const auto& info) { return std::string(info.param.name); });

// A new version that cannot be started must not stay installed: the old one goes back.
TEST_F(UpdateInstallerTest, PutsTheOldVersionBackWhenTheNewOneCannotBeStarted) {
    publishSigned(zipOf(newVersion(home.path())));
    auto broken = setting();
    broken.shell = (home.path() / "no-such-shell").string();
    auto installer = makeInstaller(broken);
    install(*installer);

    EXPECT_EQ(installer->downloadError(), "Could not start the new version of Kestrine after this one quits");
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(snapshot(bundle), installed);
    EXPECT_EQ(besideTheBundle(), std::vector<std::string>{"Kestrine.app"});
}

// A signed release whose program does not run here (a library this system lacks, another processor)
// or hangs is never put in place: the user keeps a working copy and reads why.
TEST_F(UpdateInstallerTest, ANewProgramThatDoesNotAnswerItsVersionIsNotInstalled) {
    const std::string refused = "The update was not installed: its program ";
    const struct {
        const char* name;
        std::string program;
        std::string error;
    } cases[] = {
        // What the dynamic loader does when a library is missing.
        {"fails", "#!/bin/sh\necho 'error while loading shared libraries' >&2\nexit 127\n",
         refused + "does not start on this system (\"--version\" ended with status 127)"},
        {"hangs", "#!/bin/sh\nexec sleep 60\n",
         refused + "did not answer \"--version\" within 500 ms, or was killed"},
        {"cannot be run",
         "\x7f"
         "ELF garbage",
         refused + "cannot be started on this system"},
        {"is another release", "#!/bin/sh\necho 'Kestrine 1.2.0 (7)'\n",
         refused + "reports \"Kestrine 1.2.0 (7)\" instead of \"Kestrine 1.9.13 (43)\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        publishSigned(zipOf(newVersion(home.path(), c.program)));
        test::LogCapture log;
        auto installer = makeInstaller(setting());
        install(*installer);

        EXPECT_EQ(installer->downloadError(), c.error);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"[UpdateChecker] Install failed: " + c.error});
        EXPECT_EQ(quits, 0);
        EXPECT_EQ(snapshot(bundle), installed);
        EXPECT_EQ(besideTheBundle(), std::vector<std::string>{"Kestrine.app"});
    }
}

// A new version that passes that check can still fail to start for real (no display, a crash before
// its window): without the mark of a first start, the relaunch puts the previous version back and
// starts that one.
TEST_F(UpdateInstallerTest, ANewVersionThatNeverStartsGivesWayToThePreviousOne) {
    const std::string answers =
        "#!/bin/sh\nif [ \"$1\" = --version ]; then echo 'Kestrine 1.9.13 (43)'; exit 0; fi\n";
    const std::string said = "echo \"new $#\" > '" + marker.string() + "'\n";
    const struct {
        const char* name;
        std::string program;
    } cases[] = {
        {"ends at once", answers + said + "exit 1\n"},
        {"hangs", answers + said + "exec sleep 60\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        oldProcess.emplace(home.write("held", ""), home.path(), false);
        fs::remove(marker);
        publishSigned(zipOf(newVersion(home.path(), c.program)));
        auto installer = makeInstaller(setting());
        install(*installer);
        ASSERT_EQ(installer->downloadError(), std::nullopt);
        ASSERT_EQ(quits, 1);
        quits = 0;

        // The version that came back hears which release did not start, to tell the user.
        expectRelaunched("old Kestrine 1.9.13 (43)\n");
        EXPECT_EQ(snapshot(bundle), installed);
    }
}

// What can be told without the network is told before anything is downloaded or made.
TEST_F(UpdateInstallerTest, RefusesAtOnceWhatCannotWork) {
    struct Case {
        const char* name;
        std::function<void(UpdateInstaller::Setting&)> change;
        std::optional<std::string> address;  // the preference, when changed
        std::string error;
    };
    const Case cases[] = {
        {"no key", [](auto& s) { s.publicKey.clear(); }, std::nullopt,
         "This build of Kestrine cannot install updates: it carries no key to check them with"},
        {"not a bundle", [](auto& s) { s.bundle.reset(); }, std::nullopt,
         "Kestrine cannot replace itself here: it does not run from a Kestrine.app folder of yours. Download "
         "the new version from the release page instead."},
        {"updates off", [](auto&) {}, "", "Updates are turned off: no update address is set"},
        {"plain http elsewhere", [](auto&) {}, "http://updates.example.org",
         "Cannot update: the update address \"http://updates.example.org\" is not an https address"},
    };
    publishSigned(zipOf(newVersion(home.path())));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.address)
            defaults.set(prefs::updateBaseURL.key, *c.address);
        auto changed = setting();
        c.change(changed);
        auto installer = makeInstaller(changed);
        states.clear();
        installer->downloadAndInstall();
        EXPECT_TRUE(background.empty());
        EXPECT_EQ(installer->downloadError(), c.error);
        EXPECT_EQ(states, (std::vector<bool>{true, false}));
        EXPECT_TRUE(workingFolders().empty());
        EXPECT_EQ(snapshot(bundle), installed);
        defaults.set(prefs::updateBaseURL.key, address);
    }
}

TEST_F(UpdateInstallerTest, AFailureIsClearedByTheNextAttempt) {
    auto installer = makeInstaller(setting());
    install(*installer);  // nothing published yet
    ASSERT_TRUE(installer->downloadError());
    publishSigned(zipOf(newVersion(home.path())));
    installer->downloadAndInstall();
    EXPECT_EQ(installer->downloadError(), std::nullopt) << "cleared as the next install starts";
    for (auto& task : background)
        task();
    queue.runPending();
    EXPECT_EQ(installer->downloadError(), std::nullopt);
    EXPECT_EQ(quits, 1);
    expectRelaunched("new 0\n");
}

TEST_F(UpdateInstallerTest, TheReleasePageIsTheUpdateServersOwn) {
    auto installer = makeInstaller(setting());
    defaults.set(prefs::updateBaseURL.key, std::string("https://updates.example.org/kestrine/"));
    EXPECT_EQ(installer->releasePageAddress(), "https://updates.example.org/kestrine/");
    defaults.set(prefs::updateBaseURL.key, std::string());
    EXPECT_EQ(installer->releasePageAddress(), std::nullopt);
}

// libarchive restores set-user-ID and set-group-ID bits whenever the owner the archive names is the
// user unpacking it; a zip can name any owner, this one names the user running the test.
TEST(LibarchiveExtractorTest, NothingIsUnpackedSetUserIdOrSetGroupId) {
    test::TempHome home;
    std::string zip(1 << 16, '\0');
    std::size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_open_memory(writer, zip.data(), zip.size(), &used);
    for (const auto& [path, kind, mode] : {std::tuple{"Kestrine.app/", AE_IFDIR, 02755},
                                           std::tuple{"Kestrine.app/bin/kestrine", AE_IFREG, 06755}}) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, path);
        archive_entry_set_filetype(entry, static_cast<unsigned>(kind));
        archive_entry_set_perm(entry, static_cast<mode_t>(mode));
        archive_entry_set_uid(entry, ::getuid());
        archive_entry_set_gid(entry, ::getgid());
        archive_entry_set_size(entry, kind == AE_IFREG ? 2 : 0);
        ASSERT_EQ(archive_write_header(writer, entry), ARCHIVE_OK) << archive_error_string(writer);
        if (kind == AE_IFREG)
            archive_write_data(writer, "#!", 2);
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    zip.resize(used);

    const fs::path into = home.path() / "into";
    fs::create_directories(into);
    ASSERT_TRUE(LibarchiveExtractor().extract(zip, into).ok());
    for (const char* path : {"Kestrine.app", "Kestrine.app/bin/kestrine"}) {
        struct stat status {};
        ASSERT_EQ(::stat((into / path).c_str(), &status), 0) << path;
        EXPECT_EQ(status.st_mode & 07777, 0755u) << path;
    }
}

TEST(RunningBundleTest, IsTheKestrineAppFolderHoldingTheProgram) {
    EXPECT_EQ(RunningBundle::ofExecutable("/home/u/.local/opt/Kestrine.app/bin/kestrine"),
              fs::path("/home/u/.local/opt/Kestrine.app"));
    EXPECT_EQ(RunningBundle::ofExecutable("/usr/bin/kestrine"), std::nullopt) << "installed by a package";
    EXPECT_EQ(RunningBundle::ofExecutable("/work/build/src/app/kestrine"), std::nullopt) << "a build tree";
    EXPECT_EQ(RunningBundle::ofExecutable("/opt/Kestrine.app/libexec/kestrine"), std::nullopt);
}

TEST_F(UpdateInstallerTest, OnlyABundleOfThisUsersOwnIsReplacedInPlace) {
    EXPECT_TRUE(RunningBundle::isReplaceable(bundle));
    fs::remove(bundle / "bin/kestrine");
    EXPECT_FALSE(RunningBundle::isReplaceable(bundle)) << "not a bundle without its program";
    writeFile(bundle / "bin/kestrine", "#!/bin/sh\n", 0755);

    // A bundle someone else installed, seen by a user who is not its owner.
    const fs::path system = fs::temp_directory_path() / ("kestrine-system-" + Uuid::random());
    writeFile(system / "Kestrine.app/bin/kestrine", "#!/bin/sh\n", 0755);
    fs::permissions(system, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    if (::geteuid() != 0)
        fs::permissions(system, fs::perms::owner_write, fs::perm_options::remove);
    const Status seen = test::runUnprivileged(home, [&] {
        return RunningBundle::isReplaceable(system / "Kestrine.app") ? Status::failure("replaceable")
                                                                     : Status::success();
    });
    fs::permissions(system, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(system);
    EXPECT_TRUE(seen.ok()) << seen.message();
}

}  // namespace
}  // namespace kestrine
