/*
 * Holds the hook, statusline and auto mode installers to one set of rules for the settings files
 * they edit: damaged content is refused and left as it was, links are written through, file modes
 * are kept or tightened, and failures name the path. Several tests loop over one table of
 * operations, so a rule is checked for each kind of change and not just for one. Every case runs
 * in a TempHome, which must exist before an installer is called, and the outcome is read from the
 * disk: content, mode bits and the entries of the folders.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/setup/AutoModeInstaller.h"
#include "core/setup/ClaudeSettingsFile.h"
#include "core/setup/HookInstaller.h"
#include "core/setup/StatuslineInstaller.h"
#include "core/util/HookToken.h"
#include "support/TempHome.h"
#include "support/Unprivileged.h"

namespace kestrine {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

const std::string userFile = ".claude/settings.json";
const std::string localFile = ".claude/settings.local.json";

// The file member points at one of the two path constants above, so a test can seed exactly the
// file that the operation is going to edit.
struct Operation {
    const char* name;
    std::function<Status()> run;
    const std::string* file;  // the settings file it edits
};

// The hook calls sit in lambdas because they can also be given a port, so their bare names do not
// convert to a function without arguments. The other four convert directly.
const Operation changes[] = {
    {"hooks install", [] { return HookInstaller::install(); }, &userFile},
    {"hooks uninstall", [] { return HookInstaller::uninstall(); }, &userFile},
    {"statusline install", StatuslineInstaller::install, &userFile},
    {"statusline uninstall", StatuslineInstaller::uninstall, &userFile},
    {"auto mode enable", AutoModeInstaller::enable, &localFile},
    {"auto mode disable", AutoModeInstaller::disable, &localFile},
};

// Follows links, so for a linked settings file this is the mode of the target. The mask drops the
// file type bits and keeps the permission, setuid, setgid and sticky bits. If stat fails, the test
// is marked as failed and the zeroed struct yields 0.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(ClaudeSettingsFile, AFileThatIsNotAJsonObjectIsNeverOverwritten) {
    // An object around 100000 nested arrays, far past the limit of 512 levels that the error
    // names.
    const std::string deep = "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    const struct {
        std::string content;
        const char* says;
    } files[] = {
        {"{\n  \"permissions\": {\"allow\": [\"Bash\"]},\n  \"hooks\": {\n",
         "is not valid JSON (parse error at line 4"},
        {"{\"model\": \"opus\",}", "is not valid JSON (parse error at line 1, column 18"},
        {"\xEF\xBB\xBF// my settings\n{}", "is not valid JSON (parse error at line 1"},
        {"[\"a\", \"list\"]", "is not a valid settings file (its top level is array"},
        {"42", "is not a valid settings file (its top level is number"},
        // Valid for JavaScript readers, but beyond a double.
        {"{\"x\": 1e400}", "is not valid JSON (number overflow parsing '1e400')"},
        // Copying or writing it back would recurse once per level.
        {deep, "is not valid JSON (nested deeper than 512 levels)"},
    };
    for (const auto& file : files) {
        for (const Operation& operation : changes) {
            SCOPED_TRACE(std::string(operation.name) + " on " + file.content.substr(0, 40));
            test::TempHome home;
            const fs::path path = home.write(*operation.file, file.content);
            ::chmod(path.c_str(), 0640);

            const Status result = operation.run();
            ASSERT_FALSE(result.ok());
            // The message has to name the full path directly before the reason, so the user knows
            // which of the two settings files to repair.
            EXPECT_NE(result.message().find(path.string() + " " + file.says), std::string::npos)
                << result.message();
            EXPECT_EQ(home.read(*operation.file), file.content);
            // 0640 is not the 0600 that a newly created settings file gets, so a file that was
            // replaced instead of left alone would show here.
            EXPECT_EQ(modeOf(path), 0640u);
        }
        // The status checks (the app asks them too) read such a file as "not set up".
        test::TempHome home;
        // Both files are damaged because the checks read different ones: hooks and statusline the
        // user file, auto mode the local one.
        home.write(userFile, file.content);
        home.write(localFile, file.content);
        EXPECT_FALSE(HookInstaller::isInstalled()) << file.says;
        EXPECT_FALSE(StatuslineInstaller::isInstalled()) << file.says;
        EXPECT_FALSE(AutoModeInstaller::isEnabled()) << file.says;
    }
}

TEST(ClaudeSettingsFile, ReadTellsAMissingOrBlankFileFromADamagedOne) {
    test::TempHome home;
    const ClaudeSettingsFile file = ClaudeSettingsFile::user();
    // Starts out holding an object, so the checks below prove that read clears the result for a
    // missing file and does not merely leave it untouched.
    std::optional<json> object = json::object();
    EXPECT_TRUE(file.read(&object).ok());
    EXPECT_FALSE(object.has_value());

    // An empty file holds nothing that could be lost, so it counts as absent rather than damaged.
    home.write(userFile, " \n");
    EXPECT_TRUE(file.read(&object).ok());
    EXPECT_FALSE(object.has_value());
    // Auto mode creates the local file here, while the hook install has to cope with the blank
    // user file.
    ASSERT_TRUE(AutoModeInstaller::enable().ok());
    ASSERT_TRUE(HookInstaller::install().ok());
    EXPECT_TRUE(HookInstaller::isInstalled());

    home.write(userFile, "{\"a\": [1, 2}");
    EXPECT_FALSE(file.read(&object).ok());
    // Where read returns an error, readIfValid gives no object, so its callers cannot tell a
    // damaged file from a missing one.
    EXPECT_FALSE(file.readIfValid().has_value());
    EXPECT_FALSE(HookInstaller::isInstalled());
}

TEST(ClaudeSettingsFile, WritesSortedPrettyJsonIntoANewPrivateFileAndFolder) {
    test::TempHome home;
    // The members are passed out of order, b before a and y before x, to show the sorting. The
    // expected text also fixes the two-space indent, the unescaped slash, the empty array on one
    // line and the final newline.
    ASSERT_TRUE(
        ClaudeSettingsFile::user().write(json::parse(R"({"b": {"y": 1, "x": "a/b"}, "a": []})")).ok());
    EXPECT_EQ(home.read(userFile),
              "{\n  \"a\": [],\n  \"b\": {\n    \"x\": \"a/b\",\n    \"y\": 1\n  }\n}\n");
    EXPECT_EQ(modeOf(home.path() / userFile), 0600u);
    EXPECT_TRUE(fs::is_directory(home.path() / ".claude"));
}

TEST(ClaudeSettingsFile, ASymbolicLinkStaysAndItsTargetIsUpdatedInItsOwnMode) {
    test::TempHome home;
    // The target gets 0644, unlike the 0600 of a new file, so the mode check below can tell an
    // update that keeps the mode from one that creates the file afresh.
    const fs::path target = home.write("dotfiles/claude-settings.json", R"({"model": "opus"})");
    ::chmod(target.c_str(), 0644);
    fs::create_directories(home.path() / ".claude");
    fs::create_symlink("../dotfiles/claude-settings.json", home.path() / userFile);

    ASSERT_TRUE(StatuslineInstaller::install().ok());
    ASSERT_TRUE(fs::is_symlink(home.path() / userFile));
    EXPECT_EQ(fs::read_symlink(home.path() / userFile), "../dotfiles/claude-settings.json");
    const json written = json::parse(home.read("dotfiles/claude-settings.json"));
    EXPECT_EQ(written["model"], "opus");
    EXPECT_TRUE(written.contains("statusLine"));
    EXPECT_EQ(modeOf(target), 0644u);
    // Nothing was left beside the target or the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path() / "dotfiles"), fs::directory_iterator()), 1);
    // The folder held only the link before the install, so the second entry is one that the
    // install adds. A leftover temporary file would make it three.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path() / ".claude"), fs::directory_iterator()), 2);
}

// The hook token lets whoever reads it answer permission requests: a settings file that carries it
// is readable by its owner only, whatever mode it had and whichever change wrote it.
TEST(ClaudeSettingsFile, AFileThatCarriesTheTokenIsReadableByItsOwnerOnly) {
    // What decides the mode is whether the written content carries the token, not which installer
    // wrote it: the statusline install gives 0600 beside our hooks and leaves 0644 without them.
    // Uninstalling the hooks takes the token out, so there the 0644 stays as well.
    const struct {
        const char* name;
        bool throughLink;
        bool hooksBefore;  // our hooks (and so the token) are already in the file
        std::function<Status()> change;
        mode_t after;
    } cases[] = {
        {"hooks install", false, false, [] { return HookInstaller::install(); }, 0600},
        {"hooks install through a link", true, false, [] { return HookInstaller::install(); }, 0600},
        {"statusline install beside our hooks", false, true, StatuslineInstaller::install, 0600},
        {"statusline install without them", false, false, StatuslineInstaller::install, 0644},
        {"hooks uninstall", true, true, [] { return HookInstaller::uninstall(); }, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        const fs::path target = home.write("dotfiles/settings.json", R"({"model": "opus"})");
        fs::create_directories(home.path() / ".claude");
        if (c.throughLink) {
            fs::create_symlink(target, home.path() / userFile);
        } else {
            fs::rename(target, home.path() / userFile);
        }
        // The real file behind the path. Without a link the rename has moved it, so target no
        // longer exists in that case.
        const fs::path file = c.throughLink ? target : home.path() / userFile;
        // This install already tightens the file to 0600, so the starting mode of 0644 has to be
        // set after it; otherwise the later check would pass without the change doing anything.
        if (c.hooksBefore) {
            ASSERT_TRUE(HookInstaller::install().ok());
        }
        ::chmod(file.c_str(), 0644);

        ASSERT_TRUE(c.change().ok());
        EXPECT_EQ(modeOf(file), c.after);
        EXPECT_EQ(json::parse(home.read(userFile))["model"], "opus");
    }
}

// Every file and folder below the home: its mode in octal and, for a file, a hash of its bytes.
std::map<std::string, std::string> snapshot(const test::TempHome& home) {
    // Keyed by relative path in a sorted map, so two snapshots compare equal whatever order the
    // directory is walked in, and an added or removed entry shows up as a difference.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
        const fs::path relative = entry.path().lexically_relative(home.path());
        std::ostringstream description;
        description << std::oct << modeOf(entry.path());
        if (entry.is_regular_file())
            description << " " << std::dec << std::hash<std::string>{}(home.read(relative));
        entries[relative.string()] = description.str();
    }
    return entries;
}

TEST(ClaudeSettingsFile, StatusChecksChangeNothingOnDisk) {
    // Three starting points: nothing set up, hooks without their token file, and everything set up
    // with a token file that is too open. They tempt a check to create a token or to repair its
    // mode, and neither may happen.
    const std::function<void()> states[] = {
        [] {},
        [] {
            // Settings brought from another machine: our hooks, but no token file here.
            ASSERT_TRUE(HookInstaller::install().ok());
            fs::remove(HookToken::path());
        },
        [] {
            ASSERT_TRUE(HookInstaller::install().ok());
            ASSERT_TRUE(StatuslineInstaller::install().ok());
            ASSERT_TRUE(AutoModeInstaller::enable().ok());
            // A token file restored from a backup without its private mode.
            ::chmod(HookToken::path().c_str(), 0644);
        },
    };
    for (const auto& prepare : states) {
        test::TempHome home;
        fs::create_directories(home.configDir());
        prepare();
        // Taken after prepare, so only what the three checks do can make a difference.
        const auto before = snapshot(home);
        const bool installed = HookInstaller::isInstalled();
        StatuslineInstaller::isInstalled();
        AutoModeInstaller::isEnabled();
        EXPECT_EQ(snapshot(home), before) << (installed ? "installed" : "not installed");
    }
}

TEST(ClaudeSettingsFile, AReadOnlyClaudeFolderGivesAnErrorAndChangesNothing) {
    // Gives the operations something to do: a Stop hook on port 19485 for the hook uninstall and a
    // mode for auto mode to change or remove. An uninstall that finds nothing to edit can succeed
    // without writing.
    const std::string before =
        json{{"permissions", {{"allow", json::array({"Bash"})}, {"defaultMode", "plan"}}},
             {"hooks",
              {{"Stop", json::array({json{{"matcher", ""},
                                          {"hooks", json::array({json{
                                                        {"type", "http"},
                                                        {"url", "http://localhost:19485/hooks/stop"},
                                                    }})}}})}}}}
            .dump();
    for (const Operation& operation : changes) {
        SCOPED_TRACE(operation.name);
        test::TempHome home;
        fs::create_directories(home.path() / ".config");
        home.write(userFile, before);
        home.write(localFile, before);
        ::chmod((home.path() / ".claude").c_str(), 0500);

        // Permission bits do not hold back root, so the operation goes through runUnprivileged;
        // the folder's 0500 then refuses new entries even when the suite runs as root.
        const Status result = test::runUnprivileged(home, operation.run);
        ASSERT_FALSE(result.ok());
        EXPECT_NE(result.message().find("Permission denied"), std::string::npos) << result.message();
        EXPECT_NE(result.message().find(home.path().string() + "/.claude"), std::string::npos)
            << result.message();
        EXPECT_EQ(home.read(userFile), before);
        EXPECT_EQ(home.read(localFile), before);
        // Still just the two settings files: the failed write left no temporary file behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(home.path() / ".claude"), fs::directory_iterator()),
                  2);
    }
}

TEST(ClaudeSettingsFile, AClaudePathThatIsNotAFolderGivesAnError) {
    test::TempHome home;
    // With a regular file in the folder's place, no path below .claude can be opened or created.
    // One home serves all operations, because none of them may change that file, as the last check
    // confirms.
    home.write(".claude", "not a folder");
    for (const Operation& operation : changes) {
        SCOPED_TRACE(operation.name);
        const Status result = operation.run();
        ASSERT_FALSE(result.ok());
        EXPECT_NE(result.message().find(home.path().string() + "/.claude"), std::string::npos)
            << result.message();
    }
    EXPECT_EQ(home.read(".claude"), "not a folder");
}

}  // namespace
}  // namespace kestrine
