/*
 * Drives the setup commands hooks, statusline and auto-mode through CommandLine::run and checks
 * exit code, standard output, standard error and the settings files they touch. Apart from the
 * help test, the tests work in a temporary home, and what one call leaves on disk there is what
 * the next call sees. That is why the steps run in a fixed order: status, change, status, undo,
 * status, and then the failure cases on a file damaged on purpose.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/cli/CommandLine.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

struct Outcome {
    int code;
    std::string out, err;
};

// Fresh streams per call keep the output of one command out of the checks on the next. A missing
// exit code fails the expectation and turns into -1, which matches none of the codes 0, 1 and 2
// expected below.
Outcome run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const std::optional<int> code = CommandLine::run(args, out, err);
    EXPECT_TRUE(code.has_value());
    return {code.value_or(-1), out.str(), err.str()};
}

const std::string done = "Done! Changes apply to new Claude Code sessions.\n";

TEST(SetupCommands, HooksInstallWritesTheSixGroupsWithTheTokenAndUninstallRestoresTheFile) {
    test::TempHome home;
    // An unrelated key and a PreToolUse group that install did not write: install has to merge
    // into them, and uninstall has to leave both behind.
    const json before = {{"model", "opus"},
                         {"hooks", {{"PreToolUse", json::array({json{{"matcher", "Bash"}}})}}}};
    home.write(".claude/settings.json", before.dump());

    Outcome status = run({"hooks", "status"});
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(status.out, "not installed\n");

    const Outcome install = run({"hooks", "install"});
    EXPECT_EQ(install.code, 0);
    EXPECT_EQ(install.out, done);
    EXPECT_EQ(install.err, "");
    const json installed = json::parse(home.read(".claude/settings.json"));
    EXPECT_EQ(installed["model"], "opus");
    // Read after install, because the token file has to exist by then. The first 64 characters are
    // compared with the header; anything after them in the file is left out.
    const std::string token = home.read(".config/kestrine/hook-token").substr(0, 64);
    for (const char* event :
         {"PermissionRequest", "Stop", "PostToolUseFailure", "SessionEnd", "PreToolUse", "Notification"}) {
        SCOPED_TRACE(event);
        ASSERT_TRUE(installed["hooks"][event].is_array());
        // PreToolUse already held the Bash group, so looking at the last element also demands that
        // the new group is appended behind existing ones.
        EXPECT_EQ(installed["hooks"][event].back()["hooks"][0]["headers"]["X-Kestrine-Token"], token);
    }
    status = run({"hooks", "status"});
    EXPECT_EQ(status.out, "installed\n");

    const Outcome uninstall = run({"hooks", "uninstall"});
    EXPECT_EQ(uninstall.code, 0);
    EXPECT_EQ(uninstall.out, done);
    // Compared as parsed JSON, so spacing and key order may change but values may not. Five of the
    // six events had no key before install and must not leave an empty array behind.
    EXPECT_EQ(json::parse(home.read(".claude/settings.json")), before);
    EXPECT_EQ(run({"hooks", "status"}).out, "not installed\n");
}

TEST(SetupCommands, EachCommandChangesReportsAndFails) {
    const struct {
        const char* name;
        const char* on;
        const char* off;
        const char* statusOn;
        const char* statusOff;
        const char* file;
    } commands[] = {
        {"hooks", "install", "uninstall", "installed", "not installed", ".claude/settings.json"},
        {"statusline", "install", "uninstall", "installed", "not installed", ".claude/settings.json"},
        {"auto-mode", "on", "off", "on", "off", ".claude/settings.local.json"},
    };
    // The hooks and statusline rows use the same settings file, so a new home per row keeps one
    // from seeing the other's changes.
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        EXPECT_EQ(run({c.name, "status"}).out, std::string(c.statusOff) + "\n");

        Outcome result = run({c.name, c.on});
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.out, done);
        EXPECT_EQ(run({c.name, "status"}).out, std::string(c.statusOn) + "\n");

        result = run({c.name, c.off});
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.out, done);
        EXPECT_EQ(run({c.name, "status"}).out, std::string(c.statusOff) + "\n");

        // A damaged settings file: exit 1, the reason on standard error, nothing on standard output.
        const fs::path damaged = home.write(c.file, "{\"model\": ");
        for (const char* word : {c.on, c.off}) {
            result = run({c.name, word});
            EXPECT_EQ(result.code, 1) << word;
            EXPECT_EQ(result.out, "");
            EXPECT_NE(result.err.find(damaged.string() + " is not valid JSON"), std::string::npos)
                << result.err;
            EXPECT_EQ(result.err.back(), '\n');
        }
        // Both refused commands must leave the damaged text byte for byte as it was, so parsing
        // has to succeed before anything is written. The status call after it reads such a file as
        // off instead of failing.
        EXPECT_EQ(home.read(c.file), "{\"model\": ");
        EXPECT_EQ(run({c.name, "status"}).out, std::string(c.statusOff) + "\n");

        // Usage errors.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{c.name}, std::vector<std::string>{c.name, "enable"},
              std::vector<std::string>{c.name, c.on, "now"}}) {
            // The settings file is still damaged at this point. Getting 2 and the usage line, not
            // 1 and the JSON error, shows that the arguments are checked before the file is read.
            result = run(args);
            EXPECT_EQ(result.code, 2);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err,
                      "usage: kestrine " + std::string(c.name) + " " + c.on + "|" + c.off + "|status\n");
        }
    }
}

TEST(SetupCommands, HelpListsThem) {
    std::ostringstream out, err;
    ASSERT_EQ(CommandLine::run({"--help"}, out, err), 0);
    for (const char* usage :
         {"kestrine hooks install|uninstall|status", "kestrine statusline install|uninstall|status",
          "kestrine auto-mode on|off|status"}) {
        EXPECT_NE(out.str().find(usage), std::string::npos) << usage;
    }
}

}  // namespace
}  // namespace kestrine
