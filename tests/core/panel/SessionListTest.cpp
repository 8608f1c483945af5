/*
 * Checks how session rows get their texts, how they are ordered, and how renaming and removal act
 * on the store. The first two tests pass plain SessionInfo values to static functions. The store
 * tests change a real store and then look up the session again to see the effect. Renaming is a
 * sequence: start, replace the text, then commit or cancel, with the SessionList holding the edit
 * in between.
 */
#include <gtest/gtest.h>

#include "core/models/PendingRequest.h"
#include "core/panel/SessionList.h"
#include "support/StoreEnvironment.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;

SessionInfo session(std::string id, std::string cwd, std::optional<std::string> name = std::nullopt,
                    std::optional<std::string> prompt = std::nullopt) {
    return SessionInfo{std::move(id), std::move(cwd), TimePoint{}, std::move(name), std::move(prompt)};
}

TEST(SessionListTest, RowTextsFollowNamePromptAndId) {
    struct Row {
        SessionInfo session;
        std::string title;
        std::string subtitle;
        bool monospaced;
    };
    // A custom name wins as the title, otherwise the last folder of the path is used, even with a
    // trailing slash. The subtitle is the prompt if there is one, then the folder if a name has
    // taken the title, then the first eight characters of the id in monospace. The dots are added
    // even to a shorter id such as "abc".
    const std::vector<Row> table = {
        {session("0123456789ab", "/w/api"), "api", "01234567...", true},
        {session("abc", "/w/api"), "api", "abc...", true},
        {session("0123456789ab", "/w/api", "Backend"), "Backend", "api", false},
        {session("0123456789ab", "/w/api", "Backend", "fix the tests"), "Backend", "fix the tests", false},
        {session("0123456789ab", "/w/api/", std::nullopt, "go"), "api", "go", false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(SessionList::title(row.session), row.title);
        const auto subtitle = SessionList::subtitle(row.session);
        EXPECT_EQ(subtitle.text, row.subtitle);
        EXPECT_EQ(subtitle.monospaced, row.monospaced);
    }
}

TEST(SessionListTest, SortsNewestFirstKeepingTiesInMapOrder) {
    // The map yields a, b, c, d. With d at 9 s, b at 5 s, and a and c tied, the result is "dbac";
    // a sort that is not stable could swap the tied pair between two redraws.
    std::map<std::string, SessionInfo> sessions;
    const TimePoint t{};
    for (auto [id, seen] :
         std::vector<std::pair<std::string, TimePoint>>{{"a", t}, {"b", t + 5s}, {"c", t}, {"d", t + 9s}}) {
        SessionInfo s = session(id, "/w/" + id);
        s.lastSeen = seen;
        sessions.emplace(id, s);
    }
    std::string order;
    for (const auto& s : SessionList::sortedByLastSeen(sessions))
        order += s.id;
    EXPECT_EQ(order, "dbac");
}

class SessionListStoreTest : public ::testing::Test, protected test::StoreEnvironment {};

TEST_F(SessionListStoreTest, RenamingTrimsClearsAndIgnoresForgottenSessions) {
    store.trackSession("s1", "/w/api", std::nullopt);
    SessionList list;
    list.startRenaming(store.sessions().at("s1"));
    EXPECT_EQ(list.renameText(), "api");
    list.setRenameText(" \tBackend \t");
    list.commitRename(store);
    EXPECT_EQ(store.sessions().at("s1").customName, std::optional<std::string>("Backend"));
    EXPECT_FALSE(list.renamingSessionId());

    list.startRenaming(store.sessions().at("s1"));
    EXPECT_EQ(list.renameText(), "Backend");
    // Text that is blank after trimming removes the custom name instead of storing an empty one,
    // so the row falls back to its folder.
    list.setRenameText("   ");
    list.commitRename(store);
    EXPECT_FALSE(store.sessions().at("s1").customName);

    list.startRenaming(store.sessions().at("s1"));
    list.setRenameText("Kept?");
    list.cancelRenaming();
    EXPECT_FALSE(store.sessions().at("s1").customName);

    list.startRenaming(store.sessions().at("s1"));
    // The session disappears while its name is being edited. The commit must not bring it back,
    // and must still end the edit.
    store.removeSession("s1");
    list.setRenameText("Late");
    list.commitRename(store);
    EXPECT_TRUE(store.sessions().empty());
    EXPECT_FALSE(list.renamingSessionId());
}

TEST_F(SessionListStoreTest, RemovingASessionDeniesItsRequestsFirst) {
    std::vector<std::string> answers;
    // The callback records each answer, so the size check below catches a request that is dropped
    // unanswered as well as one answered twice.
    store.addRequest(std::make_shared<PendingRequest>(
        "r1", "s1", "/w/api", "Bash", std::map<std::string, AnyCodable>{}, "", std::nullopt, queue.now(),
        [&](const HookResponse& r) { answers.push_back(r.json); }));
    SessionList::remove(store, "s1");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_NE(answers[0].find(R"("behavior":"deny")"), std::string::npos);
    EXPECT_TRUE(store.pendingRequests().empty());
    EXPECT_TRUE(store.sessions().empty());
}

}  // namespace
}  // namespace kestrine
