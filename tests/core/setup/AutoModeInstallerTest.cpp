/*
 * Checks how auto mode is switched on and off in the local settings file of a temporary home. A
 * test seeds that file or leaves it out, calls enable or disable, and reads the result back from
 * disk, the file being what carries the state from one call to the next. The calls take no path,
 * so a TempHome has to be alive before the first of them. Contents are mostly compared as parsed
 * JSON, which ignores layout and member order, and as raw text where the point is that nothing was
 * rewritten.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/setup/AutoModeInstaller.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

const std::string localFile = ".claude/settings.local.json";

TEST(AutoModeInstaller, EnableCreatesTheFileAndDisableDeletesItAgain) {
    test::TempHome home;
    EXPECT_FALSE(AutoModeInstaller::isEnabled());
    // Disabling with nothing on disk succeeds, and it must not create the folder on the way.
    ASSERT_TRUE(AutoModeInstaller::disable().ok());
    EXPECT_FALSE(fs::exists(home.path() / ".claude"));

    ASSERT_TRUE(AutoModeInstaller::enable().ok());
    EXPECT_EQ(json::parse(home.read(localFile)), (json{{"permissions", {{"defaultMode", "auto"}}}}));
    EXPECT_TRUE(AutoModeInstaller::isEnabled());
    // The user's shared settings are another file and stay untouched.
    EXPECT_FALSE(fs::exists(home.path() / ".claude/settings.json"));

    ASSERT_TRUE(AutoModeInstaller::disable().ok());
    // The mode was all the file held: taking it out empties permissions and then the whole object,
    // so the file goes instead of staying behind as an empty object.
    EXPECT_FALSE(fs::exists(home.path() / localFile));
    EXPECT_FALSE(AutoModeInstaller::isEnabled());
}

// A dotfiles manager would put a deleted link back, and with it auto mode: a file left empty behind a
// link is written as an empty object instead.
TEST(AutoModeInstaller, DisableWritesThroughALinkInsteadOfDeletingIt) {
    test::TempHome home;
    const fs::path target =
        home.write("dotfiles/claude-local.json", R"({"permissions": {"defaultMode": "auto"}})");
    fs::create_directories(home.path() / ".claude");
    // The link text is relative, so it resolves from .claude, where the link lives, and not from
    // the working directory.
    fs::create_symlink("../dotfiles/claude-local.json", home.path() / localFile);
    ASSERT_TRUE(AutoModeInstaller::isEnabled());

    ASSERT_TRUE(AutoModeInstaller::disable().ok());
    EXPECT_FALSE(AutoModeInstaller::isEnabled());
    ASSERT_TRUE(fs::is_symlink(home.path() / localFile));
    EXPECT_EQ(fs::read_symlink(home.path() / localFile), "../dotfiles/claude-local.json");
    EXPECT_EQ(json::parse(home.read("dotfiles/claude-local.json")), json::object());
}

TEST(AutoModeInstaller, EnableAndDisableChangeOnlyTheDefaultMode) {
    const json rules = json::array({"Bash(npm test:*)", "Read"});
    const struct {
        const char* name;
        json before;
        bool enabledBefore;
        json afterEnable;
        std::optional<json> afterDisable;  // absent: the file is deleted
    } cases[] = {
        {"allow rules stay, and so does permissions",
         {{"permissions", {{"allow", rules}}}, {"env", {{"A", "1"}}}},
         false,
         {{"permissions", {{"allow", rules}, {"defaultMode", "auto"}}}, {"env", {{"A", "1"}}}},
         json{{"permissions", {{"allow", rules}}}, {"env", {{"A", "1"}}}}},
        {"another mode is not auto and disable removes it anyway",
         {{"permissions", {{"defaultMode", "plan"}}}},
         false,
         {{"permissions", {{"defaultMode", "auto"}}}},
         std::nullopt},
        {"auto with other members",
         {{"permissions", {{"defaultMode", "auto"}, {"deny", rules}}}, {"model", "opus"}},
         true,
         {{"permissions", {{"defaultMode", "auto"}, {"deny", rules}}}, {"model", "opus"}},
         json{{"permissions", {{"deny", rules}}}, {"model", "opus"}}},
        {"permissions only held the mode, other members stay",
         {{"permissions", {{"defaultMode", "auto"}}}, {"model", "opus"}},
         true,
         {{"permissions", {{"defaultMode", "auto"}}}, {"model", "opus"}},
         json{{"model", "opus"}}},
        {"a mode that is not a string",
         {{"permissions", {{"defaultMode", true}}}},
         false,
         {{"permissions", {{"defaultMode", "auto"}}}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        home.write(localFile, c.before.dump());
        EXPECT_EQ(AutoModeInstaller::isEnabled(), c.enabledBefore);

        ASSERT_TRUE(AutoModeInstaller::enable().ok());
        EXPECT_EQ(json::parse(home.read(localFile)), c.afterEnable);
        EXPECT_TRUE(AutoModeInstaller::isEnabled());

        // Enable has rewritten the file, so the starting content is put back and disable is judged
        // on that alone. It matters in the "plan" row: disable drops a mode that was never auto,
        // which leaves permissions and then the file empty, and the file is deleted.
        home.write(localFile, c.before.dump());
        ASSERT_TRUE(AutoModeInstaller::disable().ok());
        if (c.afterDisable) {
            EXPECT_EQ(json::parse(home.read(localFile)), *c.afterDisable);
        } else {
            EXPECT_FALSE(fs::exists(home.path() / localFile));
        }
        EXPECT_FALSE(AutoModeInstaller::isEnabled());
    }
}

TEST(AutoModeInstaller, PermissionsThatAreNotAnObject) {
    test::TempHome home;
    // Spelled out as raw text with permissions before model: a rewrite through the JSON library
    // would sort model first, and the text comparison after disable would show it.
    const std::string before = "{\"permissions\": \"ask me\", \"model\": \"opus\"}";
    home.write(localFile, before);
    EXPECT_FALSE(AutoModeInstaller::isEnabled());

    ASSERT_TRUE(AutoModeInstaller::disable().ok());
    EXPECT_EQ(home.read(localFile), before);

    ASSERT_TRUE(AutoModeInstaller::enable().ok());
    // The mode needs an object to live in, so enable replaces the string and its text is lost,
    // while model stays.
    EXPECT_EQ(json::parse(home.read(localFile)),
              (json{{"permissions", {{"defaultMode", "auto"}}}, {"model", "opus"}}));
}

}  // namespace
}  // namespace kestrine
