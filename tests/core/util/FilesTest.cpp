/*
 * Exercises file-backed preferences, whole-file reads and writes, and a private token file, using
 * real files in a temporary home made afresh by each test. The common concern is that existing
 * content is not lost unnoticed: a file that is absent, one that is corrupt and one that cannot be
 * read lead to different results. Preferences are checked by opening the same path with a second
 * object, which can know only what reached the disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/prefs/AppDefaults.h"
#include "core/util/AtomicFile.h"
#include "core/util/HookToken.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;

// Masks off the file type and keeps the permission bits together with setuid, setgid and sticky,
// so a regular file that only its owner can read and write compares equal to 0600. stat follows
// links, so a link reports the mode of its target.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(AppDefaults, FreshSuiteReadsTheDocumentedDefaults) {
    test::TempHome home;
    // The temporary home has to exist before defaultPath is asked, since the path it returns must
    // lie inside it.
    AppDefaults defaults(AppDefaults::defaultPath());
    EXPECT_EQ(defaults.file(), home.configDir() / "kestrine" / "preferences.json");
    EXPECT_TRUE(defaults.boolValue("toolErrorNotificationsEnabled"));
    EXPECT_FALSE(defaults.boolValue("isMuted"));
    EXPECT_FALSE(defaults.boolValue("macOSNotificationsEnabled"));
    EXPECT_EQ(defaults.stringValue("notificationSound"), std::nullopt);
    // An integer that was never stored reads as 0, while a missing string or number comes back
    // empty.
    EXPECT_EQ(defaults.integerValue("dismissedUpdateBuild"), 0);
    EXPECT_EQ(defaults.numberValue("panelWidth"), std::nullopt);
    EXPECT_FALSE(fs::exists(defaults.file())) << "reading alone writes nothing";
}

TEST(AppDefaults, ValuesKeepTheirTypesAcrossARestart) {
    test::TempHome home;
    const fs::path file = home.path() / "prefs" / "preferences.json";
    {
        // This object must be gone before the file is read again, so that the second one cannot
        // depend on anything held in memory.
        AppDefaults defaults(file);
        std::vector<std::string> changed;
        defaults.subscribe([&](const std::string& key) { changed.push_back(key); });
        defaults.set("toolErrorNotificationsEnabled", false);
        defaults.set("dismissedUpdateBuild", 43);
        defaults.set("panelWidth", 420.5);
        defaults.set("notificationSound", "Hero");
        defaults.set("lastSeenVersion", "1.9.12");
        defaults.remove("lastSeenVersion");
        // Six calls for five distinct keys: five sets and one remove, which subscribers hear about
        // as well.
        EXPECT_EQ(changed.size(), 6u);
        EXPECT_EQ(modeOf(file), 0600u);
    }
    AppDefaults reread(file);
    EXPECT_FALSE(reread.boolValue("toolErrorNotificationsEnabled"));
    EXPECT_EQ(reread.integerValue("dismissedUpdateBuild"), 43);
    EXPECT_EQ(reread.numberValue("panelWidth"), 420.5);
    EXPECT_EQ(reread.stringValue("notificationSound"), "Hero");
    EXPECT_FALSE(reread.hasValue("lastSeenVersion"));
    const auto stored = nlohmann::json::parse(*AtomicFile::read(file));
    // Looks at the stored JSON itself, because integerValue also accepts fractions and would hide
    // a 43 that was saved as 43.0.
    EXPECT_TRUE(stored["dismissedUpdateBuild"].is_number_integer());
    EXPECT_TRUE(stored["panelWidth"].is_number_float());
}

// A whole number read from whatever the file holds: fractions are cut off as the usual defaults
// rules do, a number no 64-bit integer holds is no build number at all.
TEST(AppDefaults, AnIntegerIsReadFromAnyNumberWithinRange) {
    test::TempHome home;
    // 9223372036854775808.0 is 2^63, one past the largest signed 64-bit integer. The largest
    // itself must come back exactly, so it cannot take a detour through a double, which would
    // round it up to 2^63.
    const fs::path file = home.write("preferences.json", R"({"fraction": 43.9, "negative": -3.7,
        "huge": 1e300, "hugeNegative": -1e300, "justBeyond": 9223372036854775808.0, "yes": true,
        "text": "43", "largest": 9223372036854775807, "beyondSigned": 18446744073709551615})");
    const AppDefaults defaults(file);
    // Values out of range and text read as 0, just like a missing key. Fractions are cut toward
    // zero, so -3.7 gives -3 and not -4, and true counts as 1.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"fraction", 43},    {"negative", -3}, {"huge", 0}, {"hugeNegative", 0},
        {"justBeyond", 0},   {"yes", 1},       {"text", 0}, {"largest", 9223372036854775807},
        {"beyondSigned", 0},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(defaults.integerValue(key), expected) << key;
}

TEST(AppDefaults, ACorruptFileIsKeptAsideNotLost) {
    // Not JSON, a number beyond a double, and nesting that writing back would recurse through.
    const std::string corrupt[] = {
        "{\"isMuted\": tru",
        "{\"isMuted\": 1e400}",
        "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
    };
    for (const std::string& content : corrupt) {
        // Shortened because the nested case is more than 200000 characters long.
        SCOPED_TRACE(content.substr(0, 20));
        test::TempHome home;
        test::LogCapture log;
        const fs::path file = home.write("preferences.json", content);
        AppDefaults defaults(file);
        EXPECT_FALSE(defaults.boolValue("isMuted"));
        bool keptAside = false;
        // The end of the set-aside file's name is not fixed here, so the folder is searched by
        // prefix; rfind from position 0 matches only at the start of a name.
        for (const auto& item : fs::directory_iterator(home.path())) {
            if (item.path().filename().string().rfind("preferences.json.corrupt-", 0) == 0) {
                keptAside = *AtomicFile::read(item.path()) == content;
            }
        }
        EXPECT_TRUE(keptAside);
        EXPECT_TRUE(log.contains("is not a valid preferences file"));
        defaults.set("isMuted", true);
        // A second object on the same path shows that saving works again once the corrupt content
        // has been set aside.
        EXPECT_TRUE(AppDefaults(file).boolValue("isMuted"));
    }
}

TEST(AppDefaults, AFileThatCannotBeReadIsNeverWrittenOver) {
    test::TempHome home;
    test::LogCapture log;
    // Opening works, reading fails: whatever is there must survive this run's changes.
    const fs::path file = home.path() / "preferences.json";
    // A folder in the file's place makes reads fail even for root, which permission bits would not
    // do. The folder inside it shows whether anything was removed.
    fs::create_directories(file / "kept");
    AppDefaults defaults(file);
    EXPECT_TRUE(log.contains("changes will not be saved"));
    defaults.set("isMuted", true);
    EXPECT_TRUE(defaults.boolValue("isMuted")) << "the running app still sees its change";
    EXPECT_TRUE(fs::is_directory(file / "kept"));
    // The write must not even be tried: a logged failure would mean that only the folder in the
    // way had stopped it.
    for (const auto& line : log.lines())
        EXPECT_EQ(line.find("Could not write"), std::string::npos) << line;
}

TEST(AtomicFile, ReplacesTheTargetOfALinkAndKeepsItsMode) {
    test::TempHome home;
    const fs::path target = home.write("real/settings.json", "old");
    // Differs from the 0600 that a fresh file gets below, so a kept mode can be told from the
    // default one.
    fs::permissions(target, fs::perms(0640));
    const fs::path link = home.path() / "link.json";
    // The link's text is relative, so it has to be resolved against the link's own folder and not
    // the current directory.
    fs::create_symlink("real/settings.json", link);

    ASSERT_TRUE(AtomicFile::write(link, "new").ok());
    // Renaming a new file onto the link's path would turn the link into a plain file and leave the
    // target with its old text.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(*AtomicFile::read(target), "new");
    EXPECT_EQ(modeOf(target), 0640u);

    const fs::path fresh = home.path() / "fresh.json";
    ASSERT_TRUE(AtomicFile::write(fresh, "x").ok());
    EXPECT_EQ(modeOf(fresh), 0600u);
    EXPECT_EQ(AtomicFile::read(home.path() / "missing"), std::nullopt);
}

TEST(AtomicFile, AReadThatFailsIsAnErrorNotAnEmptyFile) {
    test::TempHome home;
    // Opening a folder works; every read of it fails. An installer must not take that for "empty".
    fs::create_directories(home.path() / "settings.json");
    Status error = Status::success();
    EXPECT_EQ(AtomicFile::read(home.path() / "settings.json", &error), std::nullopt);
    EXPECT_FALSE(error.ok());
    EXPECT_NE(error.message().find("settings.json"), std::string::npos);

    // Reset so that the folder's error cannot carry over. Absent and unreadable both return no
    // value; only the status tells them apart.
    error = Status::success();
    EXPECT_EQ(AtomicFile::read(home.path() / "absent.json", &error), std::nullopt);
    EXPECT_TRUE(error.ok()) << "a missing file is no error";

    // Nor is a FIFO (its reader would wait for a writer) or a device (read without end) an empty file.
    const fs::path fifo = home.path() / "fifo.json";
    // Nothing ever opens the writing end, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& path : {fifo, fs::path("/dev/null")}) {
        error = Status::success();
        EXPECT_EQ(AtomicFile::read(path, &error), std::nullopt) << path;
        // Reading /dev/null would end at once and look like an empty file, so the answer has to
        // come from the file's type.
        EXPECT_EQ(error.message(), "Could not read " + path.string() + ": not a regular file");
    }
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    test::TempHome home;
    // The folder of the target is a file: nothing can be created there, whoever runs the test.
    home.write("blocker", "i am a file");
    const Status status = AtomicFile::write(home.path() / "blocker" / "settings.json", "new");
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.message().find("settings.json"), std::string::npos);
    EXPECT_EQ(home.read("blocker"), "i am a file");
    // The blocker is the one entry allowed; a second would be a temporary file that the failed
    // write left behind.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& item : fs::directory_iterator(home.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(HookToken, CreatedOncePrivatelyAndReusedOrRepaired) {
    test::TempHome home;
    std::string first, second;
    ASSERT_TRUE(HookToken::loadOrCreate(&first).ok());
    EXPECT_EQ(HookToken::path(), home.configDir() / "kestrine" / "hook-token");
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(modeOf(HookToken::path()), 0600u);
    ASSERT_TRUE(HookToken::loadOrCreate(&second).ok());
    EXPECT_EQ(first, second);

    // A copy that lost its private mode gets it back.
    ::chmod(HookToken::path().c_str(), 0644);
    ASSERT_TRUE(HookToken::loadOrCreate(&second).ok());
    EXPECT_EQ(modeOf(HookToken::path()), 0600u);

    // A token of the wrong length is neither used nor reported as an error: a new one takes its
    // place, again with mode 0600.
    home.write(".config/kestrine/hook-token", "short\n");
    ASSERT_TRUE(HookToken::loadOrCreate(&second).ok());
    EXPECT_EQ(second.size(), 64u);
    EXPECT_NE(second, first);
    EXPECT_EQ(modeOf(HookToken::path()), 0600u);
}

}  // namespace
}  // namespace kestrine
