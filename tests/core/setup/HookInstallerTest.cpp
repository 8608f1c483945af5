/*
 * Checks how Kestrine's hook groups are added to the user's settings, recognised there and taken
 * out again without disturbing the user's own entries. The helpers build the expected registration
 * independently of the installer, and whole documents are compared, so an extra, missing or
 * reordered group makes a test fail. The token links the two sides: it belongs to the temporary
 * home, goes into the header of each expected handler, and decides with the address whether an
 * installation is current. Text is compared byte for byte only where layout or the absence of a
 * write is the point.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/setup/HookInstaller.h"
#include "core/util/HookToken.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

const std::string settingsFile = ".claude/settings.json";

json own(const std::string& route, int timeout, const std::string& token, const std::string& matcher = "",
         const std::string& base = "http://127.0.0.1:19485") {
    return json{{"matcher", matcher},
                {"hooks", json::array({json{{"type", "http"},
                                            {"url", base + "/hooks/" + route},
                                            {"timeout", timeout},
                                            {"headers", {{"X-Kestrine-Token", token}}}}})}};
}

// Kestrine's complete registration, appended after `before`'s groups of each event.
json withOwnGroups(json hooks, const std::string& token, const std::string& base = "http://127.0.0.1:19485") {
    // Makes an array of an event that is missing or has a value of another type, then appends.
    // User groups therefore keep their place ahead of ours, and array order counts in the
    // comparison.
    const auto add = [&](const std::string& event, json group) {
        if (!hooks.contains(event) || !hooks[event].is_array())
            hooks[event] = json::array();
        hooks[event].push_back(std::move(group));
    };
    // Permission requests get 300 seconds and the other events 10. The order of these calls does
    // not matter, because JSON objects compare by key.
    add("PermissionRequest", own("permission-request", 300, token, "", base));
    add("Stop", own("stop", 10, token, "", base));
    add("PostToolUseFailure", own("post-tool-use-failure", 10, token, "", base));
    add("SessionEnd", own("session-end", 10, token, "", base));
    add("PreToolUse", own("pre-tool-use", 10, token, "", base));
    // The only group with a matcher that is not empty: it names the three kinds of notification
    // that are wanted, separated by bars.
    add("Notification",
        own("notification", 10, token, "permission_prompt|idle_prompt|elicitation_dialog", base));
    return hooks;
}

// A command handler without an address, so nothing in it can be taken for one of ours.
json userGroup(const std::string& command) {
    return {{"matcher", "Bash"}, {"hooks", json::array({{{"type", "command"}, {"command", command}}})}};
}

// Yields the home's token, creating it if there is none yet. It can therefore be called before an
// install, which then uses the same token, or after one, to learn which token was written. A
// TempHome must be alive in both cases.
std::string currentToken() {
    std::string token;
    EXPECT_TRUE(HookToken::loadOrCreate(&token).ok());
    return token;
}

json readSettings(const test::TempHome& home) {
    return json::parse(home.read(settingsFile));
}

TEST(HookInstaller, FreshHomeGetsTheSixGroupsWithTheTokenAndUninstallRemovesThemAll) {
    test::TempHome home;
    // Makes sure that the install below has to create the folder as well as the file.
    ASSERT_FALSE(fs::exists(home.path() / ".claude"));
    EXPECT_FALSE(HookInstaller::isInstalled());

    ASSERT_TRUE(HookInstaller::install().ok());
    const std::string token = currentToken();
    ASSERT_EQ(token.size(), 64u);
    EXPECT_EQ(readSettings(home), (json{{"hooks", withOwnGroups(json::object(), token)}}));
    EXPECT_TRUE(HookInstaller::isInstalled());

    ASSERT_TRUE(HookInstaller::uninstall().ok());
    // The emptied file stays as an empty object: uninstalling the hooks does not delete it.
    EXPECT_EQ(readSettings(home), json::object());
    EXPECT_FALSE(HookInstaller::isInstalled());
}

// Each case: the file before, what install makes of its `hooks` (given the user's part), and what
// uninstall makes of the original file.
struct RoundTrip {
    const char* name;
    json before;
    json hooksToExtend;  // the user's part that install keeps, before our groups are appended
    // The result of uninstalling from the original file, with no install in between. It differs
    // from the user's part above where install would replace a malformed value: a Stop of "oops"
    // is left alone here.
    json afterUninstall;
};

TEST(HookInstaller, InstallKeepsTheUsersEntriesAndUninstallGivesThemBack) {
    const json permissions = {{"allow", json::array({"Bash(ls:*)"})}, {"defaultMode", "default"}};
    const json otherEvent = json::array({userGroup("log-prompt")});
    // An address that is a number, equal to our port: it must neither match nor break the check,
    // which expects a string.
    const json numericUrl = {{"matcher", ""},
                             {"hooks", json::array({json{{"type", "http"}, {"url", 19485}}})}};
    // Contains our address, but as a plain string where an array of handlers belongs, so the group
    // is not ours and has to survive.
    const json notAnArrayOfObjects = {{"matcher", ""}, {"hooks", "http://localhost:19485/hooks/stop"}};
    // One group with a user's command and a handler on our port. Ownership is decided for the
    // group as a whole, so the single matching handler makes install and uninstall remove all of
    // it, the command included.
    const json handWritten = {
        {"matcher", "x"},
        {"hooks", json::array({userGroup("a")["hooks"][0],
                               json{{"type", "http"}, {"url", "http://127.0.0.1:19485/x"}}})}};

    const RoundTrip cases[] = {
        {"other members and the user's PreToolUse groups",
         {{"permissions", permissions},
          {"model", "opus"},
          {"hooks",
           {{"PreToolUse", json::array({userGroup("first"), userGroup("second")})},
            {"UserPromptSubmit", otherEvent}}}},
         {{"PreToolUse", json::array({userGroup("first"), userGroup("second")})},
          {"UserPromptSubmit", otherEvent}},
         {{"permissions", permissions},
          {"model", "opus"},
          {"hooks",
           {{"PreToolUse", json::array({userGroup("first"), userGroup("second")})},
            {"UserPromptSubmit", otherEvent}}}}},
        {"a hand-written handler on port 19485 counts as ours, a numeric url or non-array hooks do not",
         {{"hooks",
           {{"Notification", json::array({handWritten, userGroup("n")})},
            {"Stop", json::array({numericUrl, notAnArrayOfObjects})}}}},
         {{"Notification", json::array({userGroup("n")})},
          {"Stop", json::array({numericUrl, notAnArrayOfObjects})}},
         {{"hooks",
           {{"Notification", json::array({userGroup("n")})},
            {"Stop", json::array({numericUrl, notAnArrayOfObjects})}}}}},
        {"event values that are not arrays of objects are replaced on install and left on uninstall",
         {{"hooks",
           {{"Stop", "oops"},
            {"SessionEnd", json::array({1, 2})},
            {"PreToolUse", json::array({userGroup("p")})}}}},
         {{"PreToolUse", json::array({userGroup("p")})}},
         {{"hooks",
           {{"Stop", "oops"},
            {"SessionEnd", json::array({1, 2})},
            {"PreToolUse", json::array({userGroup("p")})}}}}},
        {"only our groups: every event key and then hooks itself go",
         {{"theme", "dark"},
          {"hooks", {{"Notification", json::array({handWritten})}, {"Stop", json::array()}}}},
         json::object(),
         {{"theme", "dark"}}},
        {"a hooks member that is a string is replaced by install",
         {{"hooks", "none"}, {"theme", "dark"}},
         json::object(),
         {{"hooks", "none"}, {"theme", "dark"}}},
    };

    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        home.write(settingsFile, c.before.dump());
        // Created before the install, so the expected document can be built from the token that
        // the install is going to write.
        const std::string token = currentToken();

        ASSERT_TRUE(HookInstaller::install().ok());
        json expected = c.before;
        // Replaces the whole hooks member, or adds it, and leaves the other members as they were
        // before.
        expected["hooks"] = withOwnGroups(c.hooksToExtend, token);
        EXPECT_EQ(readSettings(home), expected);
        EXPECT_TRUE(HookInstaller::isInstalled());

        // A second install still leaves exactly one group of ours per event.
        ASSERT_TRUE(HookInstaller::install().ok());
        EXPECT_EQ(readSettings(home), expected);

        ASSERT_TRUE(HookInstaller::uninstall().ok());
        json uninstalledFromInstall = c.before;
        // If install kept nothing of the user's, uninstall removes the hooks member altogether. In
        // the last row the string "none" was overwritten by install, so it does not come back and
        // only the theme remains.
        if (c.hooksToExtend.empty()) {
            uninstalledFromInstall.erase("hooks");
        } else {
            uninstalledFromInstall["hooks"] = c.hooksToExtend;
        }
        EXPECT_EQ(readSettings(home), uninstalledFromInstall);

        // Starts over from the original content to cover an uninstall that no install came before.
        home.write(settingsFile, c.before.dump());
        ASSERT_TRUE(HookInstaller::uninstall().ok());
        EXPECT_EQ(readSettings(home), c.afterUninstall);
    }
}

TEST(HookInstaller, UninstallWithNothingToEditWritesNothing) {
    // In none of these is there a hooks object to edit, so uninstall has to succeed without
    // touching the disk.
    const std::optional<std::string> files[] = {
        std::nullopt,              // no file at all
        "{ }",                     // an empty object
        "{\"b\": 1,   \"a\": 2}",  // no hooks member
        "{\"hooks\": [\"not\", \"an object\"]}",
        "{\"hooks\": \"none\"}",
    };
    for (const auto& content : files) {
        SCOPED_TRACE(content.value_or("(no file)"));
        test::TempHome home;
        if (content)
            home.write(settingsFile, *content);
        ASSERT_TRUE(HookInstaller::uninstall().ok());
        if (content) {
            // The spacing or member order of each content would change in a rewrite, "{ }" for
            // instance losing its blank, so equal text means that the file was not written anew.
            EXPECT_EQ(home.read(settingsFile), *content);
        } else {
            // A missing file is not created just to hold an empty object.
            EXPECT_FALSE(fs::exists(home.path() / settingsFile));
        }
    }
}

TEST(HookInstaller, UninstallRewritesSortedEvenWhenNothingOfOursWasThere) {
    test::TempHome home;
    // Here hooks is an object, which is enough for uninstall to write the file back. The group
    // with no handlers is not ours and stays, but the output is sorted: alpha moves before hooks,
    // and hooks before matcher inside the group.
    home.write(settingsFile, R"({"hooks": {"Stop": [{"matcher": "", "hooks": []}]}, "alpha": true})");
    ASSERT_TRUE(HookInstaller::uninstall().ok());
    EXPECT_EQ(home.read(settingsFile),
              "{\n  \"alpha\": true,\n  \"hooks\": {\n    \"Stop\": [\n      {\n        \"hooks\": [],\n"
              "        \"matcher\": \"\"\n      }\n    ]\n  }\n}\n");
}

TEST(HookInstaller, IsInstalledNeedsOurPermissionRequestGroupWithTheCurrentToken) {
    test::TempHome home;
    const std::string token = currentToken();
    const json numericUrl = {{"matcher", ""},
                             {"hooks", json::array({json{{"type", "http"}, {"url", 19485}}})}};
    // Our address and timeout without the token header, as an installation from before the token
    // would look.
    json withoutHeader = own("permission-request", 300, token);
    withoutHeader["hooks"][0].erase("headers");

    const struct {
        const char* name;
        json hooks;
        bool installed;
    } cases[] = {
        {"ours with the token",
         {{"PermissionRequest", json::array({userGroup("u"), own("permission-request", 300, token)})}},
         true},
        {"ours under Stop only", {{"Stop", json::array({own("stop", 10, token)})}}, false},
        {"an installation from before the token",
         {{"PermissionRequest", json::array({withoutHeader})}},
         false},
        {"another token",
         {{"PermissionRequest", json::array({own("permission-request", 300, std::string(64, 'a'))})}},
         false},
        {"a numeric url", {{"PermissionRequest", json::array({numericUrl})}}, false},
        {"ours with the token, sent to localhost",
         {{"PermissionRequest",
           json::array({own("permission-request", 300, token, "", "http://localhost:19485")})}},
         false},
        {"PermissionRequest not an array of objects", {{"PermissionRequest", "ours"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole file, so the rows can share one home and, with it, one token.
        home.write(settingsFile, json{{"hooks", c.hooks}}.dump());
        EXPECT_EQ(HookInstaller::isInstalled(), c.installed);
    }

    // A stale installation is repaired by installing again.
    home.write(settingsFile, json{{"hooks", {{"PermissionRequest", json::array({withoutHeader})}}}}.dump());
    ASSERT_TRUE(HookInstaller::install().ok());
    EXPECT_TRUE(HookInstaller::isInstalled());
    // Exactly one group: the stale one was recognised as ours and replaced, not joined by a
    // second.
    EXPECT_EQ(readSettings(home)["hooks"]["PermissionRequest"].size(), 1u);
}

// "localhost" may be answered on ::1 first, by whoever holds that address: entries written with it
// are ours all the same, outdated, and the next install sends them to 127.0.0.1.
TEST(HookInstaller, EntriesSentToLocalhostAreOursOutdatedAndRewrittenByTheNextInstall) {
    test::TempHome home;
    const std::string token = currentToken();
    // These entries carry the current token and the usual port, so the host name alone is what
    // makes them outdated.
    const json old = {{"hooks", withOwnGroups({{"Stop", json::array({userGroup("mine")})}}, token,
                                              "http://localhost:19485")}};
    home.write(settingsFile, old.dump());
    EXPECT_EQ(HookInstaller::state(19485), HookInstaller::State::outdated);
    // An outdated installation is reported as not installed; the state call is what tells the two
    // apart.
    EXPECT_FALSE(HookInstaller::isInstalled(19485));

    ASSERT_TRUE(HookInstaller::install(19485).ok());
    EXPECT_EQ(readSettings(home),
              (json{{"hooks", withOwnGroups({{"Stop", json::array({userGroup("mine")})}}, token)}}));
    EXPECT_EQ(HookInstaller::state(19485), HookInstaller::State::current);

    // Puts the old entries back to show that uninstall recognises them too, without an install
    // rewriting them first.
    home.write(settingsFile, old.dump());
    ASSERT_TRUE(HookInstaller::uninstall(19485).ok());
    EXPECT_EQ(readSettings(home), (json{{"hooks", {{"Stop", json::array({userGroup("mine")})}}}}));
}

TEST(HookInstaller, AnotherPortIsWrittenAndOnlyLoopbackUrlsOnItAreOurs) {
    test::TempHome home;
    const std::string token = currentToken();
    // Another program's hook that happens to use the port on a host of its own.
    const json foreignHost = {
        {"matcher", ""},
        {"hooks", json::array({json{{"type", "http"}, {"url", "http://example.org:20000/x"}}})}};
    home.write(settingsFile, json{{"hooks", withOwnGroups({{"Stop", json::array({foreignHost})}}, token,
                                                          "http://localhost:19485")}}
                                 .dump());

    // Moving to port 20000 must also clear our groups on 19485. If only addresses on the new port
    // counted as ours, each event would end up with two of our groups, one of them pointing at the
    // old port.
    ASSERT_TRUE(HookInstaller::install(20000).ok());
    const json moved = withOwnGroups({{"Stop", json::array({foreignHost})}}, token, "http://127.0.0.1:20000");
    EXPECT_EQ(readSettings(home), (json{{"hooks", moved}})) << "the 19485 entries replaced, the other kept";
    EXPECT_EQ(HookInstaller::state(20000), HookInstaller::State::current);
    // Asked about 19485, the state is outdated even though no address uses that port any more: the
    // token header still marks the groups as ours, only in another place.
    EXPECT_EQ(HookInstaller::state(19485), HookInstaller::State::outdated)
        << "ours by the token header, elsewhere";

    // Back to the usual port: the entries on 20000 are replaced too.
    ASSERT_TRUE(HookInstaller::install(19485).ok());
    EXPECT_EQ(HookInstaller::state(19485), HookInstaller::State::current);
    ASSERT_TRUE(HookInstaller::install(20000).ok());
    // After two more moves, only groups on 20000 are left to remove. Had either move left some
    // behind, they would appear beside the foreign group in the comparison below.
    ASSERT_TRUE(HookInstaller::uninstall(20000).ok());
    EXPECT_EQ(readSettings(home), (json{{"hooks", {{"Stop", json::array({foreignHost})}}}}));
}

}  // namespace
}  // namespace kestrine
