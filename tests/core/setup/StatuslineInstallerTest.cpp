/*
 * Checks installing and removing the status line script together with its registration in the
 * settings file, then runs the installed command in a real shell and compares what it prints. Each
 * test works in a temporary home, since the installer takes no folder and goes by $HOME. Settings
 * are compared as parsed JSON, so layout and key order do not matter, whereas the script and its
 * output are compared byte for byte. The drawing tests install first, pass the registered command
 * and a JSON status to a helper that forks a shell, and build the expected text from shared colour
 * and bar pieces.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "core/setup/StatuslineInstaller.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

const std::string settingsFile = ".claude/settings.json";
const std::string scriptFile = ".claude/statusline-command.sh";

mode_t modeOf(const fs::path& path) {
    // Zeroed so that a failed stat gives mode 0 besides the recorded failure. As stat follows
    // links, the mode of a link's target is what comes back.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(StatuslineInstaller, InstallWritesTheExecutableScriptAndRegistersIt) {
    test::TempHome home;
    EXPECT_FALSE(StatuslineInstaller::isInstalled());
    ASSERT_TRUE(StatuslineInstaller::install().ok());

    const std::string script = home.read(scriptFile);
    EXPECT_EQ(script, StatuslineInstaller::scriptText());
    // 28 newlines and none at the end make 29 lines.
    EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 28);
    // Searching backwards from position 0 can match only there, so this is a starts-with check.
    EXPECT_EQ(script.rfind("#!/usr/bin/env bash\ninput=$(cat)\n", 0), 0u);
    EXPECT_NE(script.back(), '\n');
    EXPECT_EQ(modeOf(home.path() / scriptFile), 0755u);

    // A home path with nothing special in it goes into the command unquoted; the last test in this
    // group covers one that needs quotes.
    const std::string command = "bash " + (home.path() / scriptFile).string();
    EXPECT_EQ(json::parse(home.read(settingsFile)),
              (json{{"statusLine", {{"type", "command"}, {"command", command}}}}));
    EXPECT_TRUE(StatuslineInstaller::isInstalled());
}

TEST(StatuslineInstaller, ReinstallReplacesTheUsersStatusLineAndMakesTheScriptRunnableAgain) {
    test::TempHome home;
    home.write(settingsFile,
               R"({"statusLine": {"type": "command", "command": "~/bin/my-line"}, "model": "opus"})");
    // The old script is given a mode without execute bits, so installing has to set the mode
    // itself and cannot rely on the one the file already has.
    const fs::path script = home.write(scriptFile, "echo old");
    ::chmod(script.c_str(), 0600);
    // The script file exists here, yet the registered command names another program: the
    // registration decides, not the file.
    EXPECT_FALSE(StatuslineInstaller::isInstalled());

    ASSERT_TRUE(StatuslineInstaller::install().ok());
    EXPECT_TRUE(StatuslineInstaller::isInstalled());
    EXPECT_EQ(home.read(scriptFile), StatuslineInstaller::scriptText());
    EXPECT_EQ(modeOf(script), 0755u);
    const json settings = json::parse(home.read(settingsFile));
    EXPECT_EQ(settings["model"], "opus");
    EXPECT_EQ(settings["statusLine"]["command"], StatuslineInstaller::command());
}

// No script file is ever created here, so the answer comes from the settings alone. The command
// may use another shell, another folder and extra arguments, as long as it is a string naming the
// script and the type is "command". The last row would match but for its missing closing brace.
TEST(StatuslineInstaller, IsInstalledLooksForACommandNamingTheScript) {
    test::TempHome home;
    const struct {
        const char* settings;
        bool installed;
    } cases[] = {
        {R"({"statusLine": {"type": "command", "command": "sh /opt/x/statusline-command.sh --fast"}})", true},
        {R"({"statusLine": {"type": "static", "command": "bash statusline-command.sh"}})", false},
        {R"({"statusLine": {"type": "command", "command": ["statusline-command.sh"]}})", false},
        {R"({"statusLine": {"type": "command"}})", false},
        {R"({"statusLine": "bash statusline-command.sh"})", false},
        {R"({"model": "opus"})", false},
        {R"({"statusLine": {"type": "command", "command": "bash statusline-command.sh"})",
         false},  // unparsable
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        home.write(settingsFile, c.settings);
        EXPECT_EQ(StatuslineInstaller::isInstalled(), c.installed);
    }
}

TEST(StatuslineInstaller, UninstallRemovesTheRegistrationThenTheScript) {
    {
        test::TempHome home;
        // Removing what was never installed succeeds, and leaves a settings file holding an empty
        // object.
        ASSERT_TRUE(StatuslineInstaller::uninstall().ok());
        EXPECT_EQ(json::parse(home.read(settingsFile)), json::object());
    }
    {
        test::TempHome home;
        ASSERT_TRUE(StatuslineInstaller::install().ok());
        const json settings = json::parse(home.read(settingsFile));
        // Puts the real registration next to a key of the user's, to show that only the
        // registration is taken out.
        home.write(settingsFile, R"({"model": "opus", "statusLine": )" + settings["statusLine"].dump() + "}");
        ASSERT_TRUE(StatuslineInstaller::uninstall().ok());
        EXPECT_EQ(json::parse(home.read(settingsFile)), (json{{"model", "opus"}}));
        EXPECT_FALSE(fs::exists(home.path() / scriptFile));
        EXPECT_FALSE(StatuslineInstaller::isInstalled());
    }
    {
        // The script was already deleted by hand: no error, the registration still goes.
        test::TempHome home;
        ASSERT_TRUE(StatuslineInstaller::install().ok());
        fs::remove(home.path() / scriptFile);
        ASSERT_TRUE(StatuslineInstaller::uninstall().ok());
        EXPECT_EQ(json::parse(home.read(settingsFile)), json::object());
    }
    {
        // When the registration cannot be removed, the script it names stays too.
        test::TempHome home;
        ASSERT_TRUE(StatuslineInstaller::install().ok());
        // Cut-off JSON cannot be edited, so uninstalling must stop here. Were the script deleted
        // first, the settings would go on naming a file that is gone.
        home.write(settingsFile, "{\"statusLine\": ");
        EXPECT_FALSE(StatuslineInstaller::uninstall().ok());
        EXPECT_TRUE(fs::exists(home.path() / scriptFile));
    }
}

// A script path that is a link (to the user's own script in a dotfiles repository, say) is replaced
// by our script; what it pointed to is neither written nor removed.
TEST(StatuslineInstaller, AScriptPathThatIsALinkIsReplacedAndItsTargetLeftAlone) {
    test::TempHome home;
    const fs::path mine = home.write("dotfiles/statusline.sh", "echo mine\n");
    ::chmod(mine.c_str(), 0644);
    fs::create_directories(home.path() / ".claude");
    // A relative link target is resolved from the folder of the link, .claude, hence the leading
    // "..".
    fs::create_symlink("../dotfiles/statusline.sh", home.path() / scriptFile);

    ASSERT_TRUE(StatuslineInstaller::install().ok());
    // Writing or changing the mode through the link would alter the user's file, so the link
    // itself must have become a regular file. The target's text and its 0644 mode are checked
    // below for the same reason.
    EXPECT_FALSE(fs::is_symlink(home.path() / scriptFile));
    EXPECT_EQ(home.read(scriptFile), StatuslineInstaller::scriptText());
    EXPECT_EQ(modeOf(home.path() / scriptFile), 0755u);
    EXPECT_EQ(home.read("dotfiles/statusline.sh"), "echo mine\n");
    EXPECT_EQ(modeOf(mine), 0644u);

    ASSERT_TRUE(StatuslineInstaller::uninstall().ok());
    // symlink_status looks at the link itself; a plain exists follows it and would miss a link
    // left dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(home.path() / scriptFile)));
    EXPECT_EQ(home.read("dotfiles/statusline.sh"), "echo mine\n");
    EXPECT_EQ(modeOf(mine), 0644u);
}

// Runs `command` the way Claude Code does, through the shell, in `folder` with `input` on standard
// input; the status line's output.
std::string runStatusLine(const std::string& command, const fs::path& folder, const std::string& input) {
    // While this object lives, $HOME points at its folder and the child inherits that, so the
    // command must name the script by its full path.
    const test::TempHome scratch;  // only for the input and output files; restores $HOME when done
    const fs::path in = scratch.write("status.json", input);
    const fs::path out = scratch.path() / "out.txt";
    const pid_t child = ::fork();
    // The child leaves only through exec or _exit, which skips the exit handlers and buffered
    // output copied from the test process. Code 126 means the setup failed and 127 that the shell
    // could not be started.
    if (child == 0) {
        const int inFd = ::open(in.c_str(), O_RDONLY);
        // Output goes to a file rather than a pipe, so the parent can wait for the child first and
        // read afterwards without either blocking.
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (inFd < 0 || outFd < 0 || ::dup2(inFd, 0) < 0 || ::dup2(outFd, 1) < 0 ||
            ::chdir(folder.c_str()) != 0) {
            ::_exit(126);
        }
        ::setenv("TERM", "xterm", 1);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal fails this as well. The check is not fatal, so the caller still
    // gets to compare the output.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return scratch.read("out.txt");
}

// The reset is the sequence terminfo lists for xterm, which matches the TERM value set for the
// child.
const std::string cyan = "\x1b[36m", green = "\x1b[32m", yellow = "\x1b[33m", red = "\x1b[31m",
                  reset = "\x1b(B\x1b[m";
const std::string filled = "\u2588", empty = "\u2591";

// Ten cells in total, the first `cells` of them filled: bar(7) is seven filled and three empty.
std::string bar(int cells) {
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += i < cells ? filled : empty;
    return text;
}

TEST(StatuslineInstaller, TheScriptDrawsBothLinesForLowMiddleAndHighContextUse) {
    test::TempHome home;
    ASSERT_TRUE(StatuslineInstaller::install().ok());
    const std::string command = StatuslineInstaller::command();
    const fs::path notARepository = home.path();

    // PCT is a bare placeholder, so this is not valid JSON until withPercent puts a number in its
    // place.
    const std::string full = R"({"model": {"display_name": "Opus 4.5"},
        "workspace": {"current_dir": "/home/dev/projects/kestrine"},
        "cost": {"total_duration_ms": 125000},
        "context_window": {"used_percentage": PCT, "total_input_tokens": 15400, "total_output_tokens": 2600,
                           "current_usage": {"input_tokens": 1234, "output_tokens": 56}}})";
    const auto withPercent = [&](const std::string& pct) {
        // Works on a copy, as replace changes the string and the template is used again for each
        // percentage.
        std::string text = full;
        return text.replace(text.find("PCT"), 3, pct);
    };
    const std::string firstLine = cyan + "[Opus 4.5]" + reset + " \U0001F4C1 kestrine\n";
    // From the input above: 125000 ms is 125 s, so 2m 5s; 15400 and 2600 tokens round to 15k and
    // 3k; 1234 and 56 round to 1.2k and 0.1k.
    const std::string figures =
        " | \u23F1\uFE0F  2m 5s | \u03A3 \u219315k \u21913k | last \u21931.2k \u21910.1k\n";

    // Missing figures count as zero. A fraction is cut off, not rounded: 75.6 shows as 75%, and
    // the bar fills one cell for each full ten, so 75 gives 7 and 95 gives 9.
    const struct {
        const char* name;
        std::string input;
        std::string expected;
    } cases[] = {
        {"0 %: nothing but the model and folder",
         R"({"model": {"display_name": "Opus 4.5"}, "workspace": {"current_dir": "/home/dev/projects/kestrine"}})",
         firstLine + green + bar(0) + reset +
             " 0% | \u23F1\uFE0F  0m 0s | \u03A3 \u21930k \u21910k | last \u21930.0k \u21910.0k\n"},
        {"75 %: yellow", withPercent("75.6"), firstLine + yellow + bar(7) + reset + " 75%" + figures},
        {"95 %: red", withPercent("95"), firstLine + red + bar(9) + reset + " 95%" + figures},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runStatusLine(command, notARepository, c.input), c.expected);
    }

    // Inside a git work tree the first line names the branch.
    const fs::path repository = home.path() / "repo";
    // The new repository has no commit yet, so the branch name has to be found without one.
    ASSERT_EQ(std::system(("git init -q -b feature-x " + repository.string()).c_str()), 0);
    // The folder name still comes from the JSON, while the branch comes from the folder the
    // command runs in.
    EXPECT_EQ(runStatusLine(command, repository, withPercent("0")),
              cyan + "[Opus 4.5]" + reset + " \U0001F4C1 kestrine | \U0001F33F feature-x\n" + green + bar(0) +
                  reset + " 0%" + figures);
}

TEST(StatuslineInstaller, TheCommandQuotesAHomeThatTheShellWouldSplit) {
    test::TempHome outer;
    const fs::path strangeHome = outer.path() / "it's my $HOME; dir";
    fs::create_directories(strangeHome);
    ::setenv("HOME", strangeHome.c_str(), 1);

    // With $HOME moved below the outer folder, the installer writes there, and the files are read
    // back through the outer home.
    ASSERT_TRUE(StatuslineInstaller::install().ok());
    const std::string command =
        json::parse(outer.read("it's my $HOME; dir/.claude/settings.json"))["statusLine"]["command"];
    // Inside single quotes the shell leaves the space, `$` and `;` alone. The apostrophe cannot
    // stand there, so it is written as '\'' which closes the quotes, adds an escaped apostrophe
    // and opens them again.
    EXPECT_EQ(command,
              "bash '" + outer.path().string() + "/it'\\''s my $HOME; dir/.claude/statusline-command.sh'");
    EXPECT_TRUE(StatuslineInstaller::isInstalled());
    const std::string output = runStatusLine(
        command, outer.path(), R"({"model": {"display_name": "M"}, "workspace": {"current_dir": "/x"}})");
    // Getting the first line at all shows that the shell found the script under this path; the
    // figures on the second line are covered above.
    EXPECT_EQ(output.substr(0, output.find('\n')), cyan + "[M]" + reset + " \U0001F4C1 x");
}

}  // namespace
}  // namespace kestrine
