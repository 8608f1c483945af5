/*
 * Checks how the launch-at-login desktop entry is located, written, read back and removed, from
 * the text of one Exec line up to a real launcher starting a program from it. The tests that touch
 * files first create a temporary home, because the functions under test take no folder and find
 * the entry through the environment. Expected texts are mostly built from the entry text the code
 * itself produces, while one test pins that text byte for byte and so anchors the others. The last
 * two tests hand the written file to outside tools, so they need those tools on the machine.
 */
#include "core/setup/LaunchAtLogin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/util/ProcessRunner.h"
#include "support/Eventually.h"
#include "support/FileContents.h"
#include "support/TempHome.h"
#include "support/Unprivileged.h"

namespace kestrine {
namespace {
namespace fs = std::filesystem;

const std::string entryFile = ".config/autostart/kestrine.desktop";
const fs::path program = "/usr/bin/kestrine";

// The Exec line of the entry that starts `path`.
std::string execLine(const fs::path& path) {
    // The search includes the newline before "Exec=", so the key is matched only at the start of a
    // line; the + 1 then steps over that newline. With no such line, find gives npos, npos + 1
    // wraps to 0 and the first line of the text comes back, which fails the comparison in the
    // caller.
    const std::string text = LaunchAtLogin::entryText(path);
    const std::size_t start = text.find("\nExec=") + 1;
    return text.substr(start, text.find('\n', start) - start);
}

// An empty or relative XDG_CONFIG_HOME has to count as unset; only an absolute value moves the
// entry away from the home folder.
TEST(LaunchAtLogin, TheEntryLivesInTheAbsoluteConfigFolderOrElseInDotConfig) {
    test::TempHome home;
    const fs::path fallback = home.path() / entryFile;
    const struct {
        const char* configHome;  // null: unset
        fs::path expected;
    } cases[] = {
        {nullptr, fallback},
        {"", fallback},
        {"relative/config", fallback},
        {"/srv/config", "/srv/config/autostart/kestrine.desktop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configHome ? c.configHome : "(unset)");
        // Null cannot be passed to setenv, and unset is a different case from set but empty, so
        // each gets its own row and its own call.
        if (c.configHome)
            ::setenv("XDG_CONFIG_HOME", c.configHome, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(LaunchAtLogin::entryPath(), c.expected);
    }
}

// The rows append keys to a complete entry, which works because the entry text ends in a newline
// and has a single group: an appended line therefore falls into [Desktop Entry]. Further rows
// cover spaces around the equals sign, CRLF line ends, commented-out keys, and the same keys in
// other groups before or after the main one, where they must not count.
TEST(LaunchAtLogin, IsOnUnlessTheMainGroupHidesOrDisablesTheEntry) {
    test::TempHome home;
    EXPECT_FALSE(LaunchAtLogin::isEnabled());  // no file

    const std::string entry = LaunchAtLogin::entryText(program);
    const struct {
        std::string text;
        bool enabled;
    } cases[] = {
        {entry, true},
        {entry + "Hidden=true\n", false},
        {entry + "Hidden = true\n", false},
        {entry + "Hidden=false\n", true},
        {entry + "X-GNOME-Autostart-enabled=false\n", false},
        {entry + "X-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\r\nHidden=true\r\nType=Application\r\n", false},
        {"# Hidden=true\n" + entry + "#X-GNOME-Autostart-enabled=false\n", true},
        {entry + "\n[Desktop Action Quit]\nHidden=true\nX-GNOME-Autostart-enabled=false\n", true},
        {"[Other]\nHidden=true\n" + entry, true},
        {"[Other]\nHidden=true\n[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        home.write(entryFile, c.text);
        EXPECT_EQ(LaunchAtLogin::isEnabled(), c.enabled);
    }
}

TEST(LaunchAtLogin, EnableWritesTheEntryAndDisableRemovesIt) {
    test::TempHome home;
    ASSERT_TRUE(LaunchAtLogin::enable(program).ok());
    // The whole file is compared, so the order of the keys and the final newline are fixed as
    // well. The program is quoted even when its path has nothing to escape.
    EXPECT_EQ(home.read(entryFile),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Kestrine\n"
              "Comment=Answer Claude Code's permission requests from the tray\n"
              "Exec=\"/usr/bin/kestrine\"\n"
              "Icon=kestrine\n"
              "Terminal=false\n"
              "Categories=Development;\n");
    EXPECT_TRUE(LaunchAtLogin::isEnabled());

    // An entry the desktop's own settings turned off is replaced whole, so it is on again.
    home.write(entryFile, LaunchAtLogin::entryText("/opt/old/kestrine") + "Hidden=true\n");
    // Makes sure the entry really is off beforehand; otherwise the check after enabling would
    // prove nothing.
    ASSERT_FALSE(LaunchAtLogin::isEnabled());
    ASSERT_TRUE(LaunchAtLogin::enable(program).ok());
    EXPECT_EQ(home.read(entryFile), LaunchAtLogin::entryText(program));
    EXPECT_TRUE(LaunchAtLogin::isEnabled());

    ASSERT_TRUE(LaunchAtLogin::disable().ok());
    EXPECT_FALSE(fs::exists(home.path() / entryFile));
    EXPECT_FALSE(LaunchAtLogin::isEnabled());
    // Already gone: still a success.
    EXPECT_TRUE(LaunchAtLogin::disable().ok());
}

TEST(LaunchAtLogin, ExecQuotesTheProgramAndEscapesItsSpecialCharacters) {
    // Inside the quotes `"`, `` ` ``, `$` and `\` take a backslash, and every backslash is doubled once
    // more as in any string value; `%` is doubled.
    const struct {
        const char* program;
        // The complete line as it stands in the file. In these raw strings every backslash is
        // literal: a `"` in the path first becomes `\"` and then `\\"`, while a single `\` becomes
        // `\\` and then four backslashes.
        const char* exec;
    } cases[] = {
        {"/usr/bin/kestrine", R"(Exec="/usr/bin/kestrine")"},
        {"/opt/My Apps/kestrine", R"(Exec="/opt/My Apps/kestrine")"},
        {R"(/opt/say "hi"/kestrine)", R"(Exec="/opt/say \\"hi\\"/kestrine")"},
        {"/opt/$HOME/kestrine", R"(Exec="/opt/\\$HOME/kestrine")"},
        {"/opt/`id`/kestrine", R"(Exec="/opt/\\`id\\`/kestrine")"},
        {R"(/opt/back\slash/kestrine)", R"(Exec="/opt/back\\\\slash/kestrine")"},
        {"/opt/100%/kestrine", R"(Exec="/opt/100%%/kestrine")"},
        {"/opt/it's; <me> & (you)/kestrine", R"(Exec="/opt/it's; <me> & (you)/kestrine")"},
        {"/home/zoë/kestrine", R"(Exec="/home/zoë/kestrine")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(execLine(c.program), c.exec) << c.program;
}

TEST(LaunchAtLogin, AProgramAnExecLineCannotNameIsRefused) {
    test::TempHome home;
    const struct {
        std::string program;
        // Only a part of the message, so its wording around the reason may change.
        const char* reason;
    } cases[] = {
        {"kestrine", "not an absolute path"},
        {"build/kestrine", "not an absolute path"},
        {"/opt/two\nlines/kestrine", "control character"},
        {"/opt/tab\there/kestrine", "control character"},
        {"/opt/bell\x7f/kestrine", "control character"},
        {"/opt/latin1-\xe9/kestrine", "not valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const Status result = LaunchAtLogin::enable(c.program);
        ASSERT_FALSE(result.ok());
        EXPECT_NE(result.message().find(c.reason), std::string::npos) << result.message();
        // Not even the folder may appear, so the path has to be checked before anything is created
        // on disk.
        EXPECT_FALSE(fs::exists(home.path() / ".config/autostart"));
    }
}

TEST(LaunchAtLogin, AReadOnlyFolderGivesAnErrorAndLeavesNoFile) {
    const struct {
        const char* readOnly;  // below the home folder
        // With autostart itself read-only, creating the file fails and the message names the file.
        // With .config read-only, autostart cannot be created, so the message names that folder.
        const char* named;     // the path the message names
    } cases[] = {
        {".config/autostart", ".config/autostart/kestrine.desktop"},
        {".config", ".config/autostart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readOnly);
        // A new home for each row, since the previous one has been left with a read-only folder.
        test::TempHome home;
        // Permission bits do not stop root, so the call goes through runUnprivileged, and then the
        // folders above the home must be open to other users. The skip returns from the whole
        // test, including the block on disabling below.
        if (::geteuid() == 0 && !test::othersCanReach(home.path()))
            GTEST_SKIP() << "the folders above " << home.path()
                         << " are closed to other users on this machine";
        fs::create_directories(home.path() / c.readOnly);
        ::chmod((home.path() / c.readOnly).c_str(), 0500);

        const Status result = test::runUnprivileged(home, [] { return LaunchAtLogin::enable(program); });
        ASSERT_FALSE(result.ok());
        EXPECT_NE(result.message().find((home.path() / c.named).string() + ": Permission denied"),
                  std::string::npos)
            << result.message();
        // Mode 0500 still lets the owner list the folder, so this can look for a leftover file.
        EXPECT_TRUE(fs::is_empty(home.path() / c.readOnly));
    }
    {
        // Turning it off in a read-only folder fails as well, and the entry stays on.
        test::TempHome home;
        // The entry has to be written before the folder is closed, or there would be nothing to
        // remove.
        ASSERT_TRUE(LaunchAtLogin::enable(program).ok());
        ::chmod((home.path() / ".config/autostart").c_str(), 0500);
        // Deleting a file needs write permission on its folder, not on the file, so closing the
        // folder is enough to make this fail.
        const Status result = test::runUnprivileged(home, [] { return LaunchAtLogin::disable(); });
        ASSERT_FALSE(result.ok());
        EXPECT_NE(result.message().find("Could not remove " + (home.path() / entryFile).string() +
                                        ": Permission denied"),
                  std::string::npos)
            << result.message();
        EXPECT_TRUE(LaunchAtLogin::isEnabled());
    }
}

TEST(LaunchAtLogin, TheWrittenEntryPassesDesktopFileValidate) {
    test::TempHome home;
    // One path combines a space, quotes, a dollar sign, a backslash and a percent sign, so the
    // escapes are also checked together.
    ASSERT_TRUE(LaunchAtLogin::enable(R"(/opt/My "odd" $app\ 100%/kestrine)").ok());
    const ProcessRunner::Result result =
        ProcessRunner::run({"desktop-file-validate", (home.path() / entryFile).string()});
    // A tool that could not be started is reported apart from one that rejected the entry.
    ASSERT_TRUE(result.launched) << "desktop-file-validate is missing; scripts/install-deps installs it";
    EXPECT_EQ(result.exitCode, 0);
    // The validator can print warnings and still exit with 0, so the output must be empty too.
    EXPECT_EQ(result.output, "");
}

TEST(LaunchAtLogin, ALauncherStartsTheProgramAtAnAwkwardPath) {
    // GLib's launcher, which GNOME's session uses for autostart entries, undoes the quoting.
    test::TempHome home;
    const fs::path folder = home.path() / R"(My "odd" $apps `and` back\slashes)";
    const fs::path marker = home.path() / "started";
    // The write helper takes a path below the home folder, hence the relative form; what it
    // returns is used as the full path. The script records its own $0, without a newline, which
    // shows exactly which path the launcher started.
    const fs::path script = home.write(fs::relative(folder / "kestrine", home.path()).string(),
                                       "#!/bin/sh\nprintf '%s' \"$0\" > '" + marker.string() + "'\n");
    ::chmod(script.c_str(), 0755);
    ASSERT_TRUE(LaunchAtLogin::enable(script).ok());

    const ProcessRunner::Result result = ProcessRunner::run({"gio", "launch", LaunchAtLogin::entryPath()});
    ASSERT_TRUE(result.succeeded()) << "gio launch failed";
    // The launcher may return before the program has run, so the marker is waited for.
    ASSERT_TRUE(test::eventually([&] { return fs::exists(marker); }));
    // The shell creates the marker when it opens the redirection, before printf writes to it. The
    // file can thus exist while still empty, and its content needs a wait of its own.
    EXPECT_TRUE(test::eventually([&] { return test::fileContents(marker) == script.string(); }))
        << test::fileContents(marker);
}

}  // namespace
}  // namespace kestrine
