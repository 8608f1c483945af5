/*
 * Tests when the sheet of new releases opens by itself and which releases it and the full
 * changelog list. A test puts a changelog, or none, into a temporary home and builds the rules on
 * it with 2.1 as the running version. The state that matters between calls is the last-seen
 * version in the preferences: tests set it directly, closing the sheet may update it, and the
 * rules consult it again on later calls.
 */
#include "core/update/WhatsNew.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/prefs/AppDefaults.h"
#include "core/prefs/Preferences.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

// Three releases, newest first; only their versions matter here.
constexpr const char* threeReleases = R"([
    {"version": "2.1", "build": 50, "date": "d", "highlights": "h", "changes": []},
    {"version": "2.0", "build": 49, "date": "d", "highlights": "h", "changes": []},
    {"version": "1.9", "build": 48, "date": "d", "highlights": "h", "changes": []}
])";

class WhatsNewTest : public ::testing::Test {
protected:
    // The rules over a changelog file with `content` (none written when absent), the running version 2.1.
    WhatsNew whatsNew(const std::optional<std::string>& content) {
        // Without content nothing is written, which lets a test put something else at that path
        // first.
        if (content)
            home.write("app/changelog.json", *content);
        return WhatsNew(defaults, home.path() / "app/changelog.json", "2.1");
    }
    // Sets the preference behind the rules' back. Tests also do this after building the rules and
    // expect the next call to take the new value into account.
    void lastSeen(const std::string& version) { defaults.set(prefs::lastSeenVersion.key, version); }

    // An absent list and an empty one both come out empty here, so tests that care about the
    // difference compare with std::nullopt instead.
    static std::vector<std::string> versions(const std::optional<std::vector<ChangelogRelease>>& releases) {
        std::vector<std::string> result;
        for (const auto& release : releases.value_or(std::vector<ChangelogRelease>{}))
            result.push_back(release.version);
        return result;
    }

    // Has to stay above `defaults`, whose initialiser asks it for the configuration folder;
    // members are initialised in the order they are declared.
    test::TempHome home;
    AppDefaults defaults{home.configDir() / "kestrine/preferences.json"};
};

TEST_F(WhatsNewTest, OpensByItselfOncePerVersion) {
    auto rules = whatsNew(threeReleases);
    EXPECT_TRUE(rules.checkWhatsNew()) << "first run";
    lastSeen("2.0");
    EXPECT_TRUE(rules.checkWhatsNew()) << "updated since the sheet was closed";
    // With false it is the sheet of new releases that closes, and this records the running
    // version: 2.0 becomes 2.1, so the next check says no.
    rules.close(false);
    EXPECT_EQ(defaults.stringValue(prefs::lastSeenVersion.key), "2.1");
    EXPECT_FALSE(rules.checkWhatsNew());
}

TEST_F(WhatsNewTest, ClosingTheFullChangelogRecordsNothing) {
    auto rules = whatsNew(threeReleases);
    lastSeen("2.0");
    // With true it is the full changelog that closes. The stored 2.0 stays, so the sheet of new
    // releases is still due.
    rules.close(true);
    EXPECT_EQ(defaults.stringValue(prefs::lastSeenVersion.key), "2.0");
    EXPECT_TRUE(rules.checkWhatsNew());
}

struct ListCase {
    const char* name;
    // Absent means the preference is never set, as on a first run.
    std::optional<std::string> lastSeen;
    std::vector<std::string> shown;
};

class WhatsNewListTest : public WhatsNewTest, public ::testing::WithParamInterface<ListCase> {};

// The last-seen version is matched, not used as a cut-off: 2.0 removes just its own entry and
// leaves 1.9, while 0.1 matches nothing and removes nothing.
const ListCase listCases[] = {
    {"FirstRunShowsTheNewestOnly", std::nullopt, {"2.1"}},
    // Older releases stay in the list: only the one the user saw last is left out.
    {"AfterAnUpdateEveryReleaseButTheLastSeen", "2.0", {"2.1", "1.9"}},
    {"LastSeenNotInTheFileShowsThemAll", "0.1", {"2.1", "2.0", "1.9"}},
    {"LastSeenTheNewestShowsTheOthers", "2.1", {"2.0", "1.9"}},
};

TEST_P(WhatsNewListTest, ListsTheReleasesNotSeenYet) {
    if (GetParam().lastSeen)
        lastSeen(*GetParam().lastSeen);
    EXPECT_EQ(versions(whatsNew(threeReleases).loadChangelog()), GetParam().shown);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(LastSeen, WhatsNewListTest, ::testing::ValuesIn(listCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Leaving out the last-seen 2.1 would empty the list, so in this case it is kept.
TEST_F(WhatsNewTest, TheOnlyReleaseAlreadySeenIsStillShown) {
    lastSeen("2.1");
    const auto rules =
        whatsNew(R"([{"version": "2.1", "build": 50, "date": "d", "highlights": "h", "changes": []}])");
    EXPECT_EQ(versions(rules.loadChangelog()), std::vector<std::string>{"2.1"});
}

TEST_F(WhatsNewTest, TheFullChangelogListsEveryReleaseWhateverWasSeen) {
    lastSeen("2.0");
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(versions(whatsNew(threeReleases).loadFullChangelog()),
              (std::vector<std::string>{"2.1", "2.0", "1.9"}));
}

struct NothingCase {
    const char* name;
    std::optional<std::string> content;  // absent: no file
    // A missing file and an empty list are ordinary states and stay silent; content that cannot be
    // decoded is logged.
    bool logged;
};

class WhatsNewNothingTest : public WhatsNewTest, public ::testing::WithParamInterface<NothingCase> {};

const NothingCase nothingCases[] = {
    {"MissingFile", std::nullopt, false},
    {"EmptyChangelog", "[]", false},
    {"NotDecodable", R"([{"version": "2.1"}])", true},
    {"NotJson", "{", true},
};

// No sheet at all, with or without a last-seen version: nothing opens on a broken or empty changelog.
TEST_P(WhatsNewNothingTest, GivesNoListForEitherSheet) {
    // Created before anything is loaded, so that it catches the messages of every load below.
    test::LogCapture log;
    const auto rules = whatsNew(GetParam().content);
    EXPECT_EQ(rules.loadChangelog(), std::nullopt);
    EXPECT_EQ(rules.loadFullChangelog(), std::nullopt);
    lastSeen("2.0");
    EXPECT_EQ(rules.loadChangelog(), std::nullopt);
    // Checks both directions: the silent cases fail if the message does appear.
    EXPECT_EQ(log.contains("[WhatsNew] The changelog does not decode: "), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(Files, WhatsNewNothingTest, ::testing::ValuesIn(nothingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WhatsNewTest, AnUnreadableFileGivesNothingAndSaysWhy) {
    std::filesystem::create_directories(home.path() /
                                        "app/changelog.json");  // a folder cannot be read as a file
    test::LogCapture log;
    // Passes no content, so that the fixture does not try to write a file where the folder now
    // stands. The message differs from the decoding one, which tells the two failures apart in the
    // log.
    EXPECT_EQ(whatsNew(std::nullopt).loadChangelog(), std::nullopt);
    EXPECT_TRUE(log.contains("[WhatsNew] Cannot read the changelog: "));
}

}  // namespace
}  // namespace kestrine
