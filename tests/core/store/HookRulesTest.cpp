#include <gtest/gtest.h>

#include "core/store/HookRules.h"
#include "core/store/RequestStore.h"
#include "support/LogCapture.h"
#include "support/StoreEnvironment.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;

const std::string deny =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"deny"}}})";
const std::string allow =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}})";

// A hook's body as Claude Code posts it, with `fields` added after the session and its folder.
HookInput hook(const std::string& session, const std::string& fields = "") {
    const std::string body = R"({"session_id":")" + session + R"(","cwd":"/work/)" + session + "\"" +
                             (fields.empty() ? "" : "," + fields) + "}";
    std::string error;
    auto input = HookInput::decode(body, &error);
    EXPECT_TRUE(input) << body << ": " << error;
    return input.value_or(HookInput{});
}

// A question the session asks in a dialog of its own: an entry that waits for the user.
HookInput elicitation(const std::string& session) {
    return hook(session, R"("notification_type":"elicitation_dialog","question":"Name?")");
}

// The entries on show, as "session:type".
std::vector<std::string> shown(const RequestStore& store) {
    std::vector<std::string> result;
    for (const auto& entry : store.notifications())
        result.push_back(entry.sessionId + ":" + entry.notificationType);
    return result;
}

TranscriptSummary transcript(std::optional<std::string> prompt, std::string reply = "",
                             bool pendingQuestion = false) {
    return {std::move(prompt), std::move(reply), pendingQuestion};
}

class HookRulesTest : public ::testing::Test, protected test::StoreEnvironment {
protected:
    // A permission request of `session`; its answers are collected under the session's name.
    void request(const std::string& session, const std::string& fields = "",
                 const TranscriptSummary& read = {}) {
        auto answers = std::make_shared<std::vector<std::string>>();
        answersOf[session] = answers;
        rules.permissionRequest(
            hook(session, fields), read, queue.now(),
            [answers](const HookResponse& response) { answers->push_back(response.json); });
    }

    std::optional<std::string> promptOf(const std::string& session) const {
        return store.sessions().at(session).lastPrompt;
    }

    test::LogCapture log;
    HookRules rules{store};
    std::map<std::string, std::shared_ptr<std::vector<std::string>>> answersOf;
};

// What one notification shows: its type as received or turned into a finished turn, the text from
// the first field filled in, Claude Code's generic phrases dropped. The transcript is handed over
// only where the rule asks for it, as the server does.
TEST_F(HookRulesTest, ANotificationShowsTheEntryItsTypeFieldsAndTranscriptCallFor) {
    struct Shown {
        std::string type, message, title;
    };
    struct Case {
        const char* name;
        std::string fields;
        TranscriptSummary read;
        std::optional<Shown> expected;  // nothing: the notification shows nothing at all
    };
    const TranscriptSummary asking = transcript("fix it", "Which one?", true);
    const TranscriptSummary finished = transcript("fix it", "I fixed it.");
    const std::vector<Case> cases = {
        {"idle with a question open keeps its type; the generic text goes",
         R"("notification_type":"idle_prompt","message":"Claude is waiting for your input")", asking,
         Shown{"idle_prompt", "", ""}},
        {"idle with nothing asked is a finished turn showing the last reply",
         R"("notification_type":"idle_prompt","message":"Claude is waiting for your input")", finished,
         Shown{"stop", "I fixed it.", ""}},
        {"a finished turn keeps a text of its own",
         R"("notification_type":"idle_prompt","message":"Back in a minute")", finished,
         Shown{"stop", "Back in a minute", ""}},
        {"a finished turn with no reply in the transcript has no text",
         R"("notification_type":"idle_prompt")",
         {},
         Shown{"stop", "", ""}},
        {"a permission prompt's generic text and title go, whatever the case",
         R"("notification_type":"permission_prompt","message":"CLAUDE NEEDS YOUR PERMISSION to use Bash","title":"Permission required")",
         finished, Shown{"permission_prompt", "", ""}},
        {"an elicitation shows its question",
         R"("notification_type":"elicitation_dialog","question":"Name?","title":"Deploy")",
         {},
         Shown{"elicitation_dialog", "Name?", "Deploy"}},
        {"notification_message comes first",
         R"("notification_type":"elicitation_dialog","notification_message":"A","message":"B","question":"C")",
         {},
         Shown{"elicitation_dialog", "A", ""}},
        {"then message",
         R"("notification_type":"permission_prompt","message":"B","question":"C")",
         {},
         Shown{"permission_prompt", "B", ""}},
        {"a generic first field hides the later ones",
         R"("notification_type":"elicitation_dialog","message":"Waiting for input","question":"Name?")",
         {},
         Shown{"elicitation_dialog", "", ""}},
        {"another type shows nothing", R"("notification_type":"auth_success","message":"hello")", finished,
         std::nullopt},
        {"no type shows nothing", R"("message":"hello")", finished, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::StoreEnvironment fresh;
        HookRules freshRules(fresh.store);
        const HookInput input = hook("s1", c.fields + R"(,"transcript_path":"/t/s1.jsonl")");
        const TranscriptSummary read =
            HookRules::notificationReadsTranscript(input) ? c.read : TranscriptSummary{};
        freshRules.notification(input, read, fresh.queue.now() + 5s);

        EXPECT_EQ(HookRules::showsNotification(input), c.expected.has_value());
        if (!c.expected) {
            EXPECT_TRUE(fresh.store.notifications().empty());
            EXPECT_TRUE(fresh.store.sessions().empty()) << "a notification not shown makes no session known";
            continue;
        }
        ASSERT_EQ(fresh.store.notifications().size(), 1u);
        const NotificationEntry& entry = fresh.store.notifications()[0];
        EXPECT_EQ(entry.notificationType, c.expected->type);
        EXPECT_EQ(entry.message, c.expected->message);
        EXPECT_EQ(entry.title, c.expected->title);
        EXPECT_EQ(entry.sessionId, "s1");
        EXPECT_EQ(entry.cwd, "/work/s1");
        EXPECT_EQ(entry.transcriptPath, "/t/s1.jsonl");
        EXPECT_EQ(entry.createdAt, fresh.queue.now() + 5s);
        EXPECT_EQ(fresh.store.sessions().count("s1"), 1u);
    }
}

// A permission prompt comes with a request of the session and leaves what the session showed; any
// other notification replaces it. Other sessions keep theirs either way.
TEST_F(HookRulesTest, OnlyAPermissionPromptLeavesTheSessionsOtherEntries) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {R"("notification_type":"permission_prompt","message":"Allow?")",
         {"s2:elicitation_dialog", "s1:elicitation_dialog", "s1:permission_prompt"}},
        {R"("notification_type":"elicitation_dialog","question":"Other?")",
         {"s2:elicitation_dialog", "s1:elicitation_dialog"}},
        {R"("notification_type":"idle_prompt")", {"s2:elicitation_dialog", "s1:idle_prompt"}},
    };
    for (const auto& [fields, expected] : cases) {
        SCOPED_TRACE(fields);
        test::StoreEnvironment fresh;
        HookRules freshRules(fresh.store);
        freshRules.notification(elicitation("s2"), {}, fresh.queue.now());
        freshRules.notification(elicitation("s1"), {}, fresh.queue.now());
        freshRules.notification(hook("s1", fields), transcript(std::nullopt, "", true), fresh.queue.now());
        EXPECT_EQ(shown(fresh.store), expected);
    }
}

TEST_F(HookRulesTest, APermissionRequestIsHeldWithItsFieldsAndBringsTheNewestPrompt) {
    rules.preToolUse(hook("s1"), transcript("first prompt"));
    request("s1",
            R"("tool_name":"Bash","tool_input":{"command":"ls"},"transcript_path":"/t/s1.jsonl",)"
            R"("permission_suggestions":[{"type":"addRules"}])",
            transcript("second prompt"));

    ASSERT_EQ(store.pendingRequests().size(), 1u);
    const auto held = store.pendingRequests()[0];
    EXPECT_EQ(held->sessionId, "s1");
    EXPECT_EQ(held->cwd, "/work/s1");
    EXPECT_EQ(held->toolName, "Bash");
    EXPECT_EQ(held->toolInput.at("command").description(), "ls");
    EXPECT_EQ(held->transcriptPath, "/t/s1.jsonl");
    ASSERT_TRUE(held->permissionSuggestions);
    EXPECT_EQ(held->permissionSuggestions->size(), 1u);
    EXPECT_EQ(held->createdAt, queue.now());
    EXPECT_EQ(promptOf("s1"), "second prompt") << "a request's prompt replaces the one known";

    held->respond(PermissionBehavior::allow);
    EXPECT_EQ(*answersOf["s1"], std::vector<std::string>{allow});

    // Without a tool or a prompt in its transcript: a tool called Unknown, and the prompt known stays.
    request("s1");
    ASSERT_EQ(store.pendingRequests().size(), 1u);
    EXPECT_EQ(store.pendingRequests()[0]->toolName, "Unknown");
    EXPECT_TRUE(store.pendingRequests()[0]->toolInput.empty());
    EXPECT_EQ(promptOf("s1"), "second prompt");
}

// The turn is over: the session's requests were answered in its terminal, and its entries give way
// to one saying how the turn ended.
TEST_F(HookRulesTest, AStopRetiresItsSessionsRequestsAndShowsHowTheTurnEnded) {
    request("s1", R"("tool_name":"Edit")");
    request("s2");
    rules.notification(elicitation("s3"), {}, queue.now());

    rules.stop(hook("s1", R"("last_assistant_message":"Done.","transcript_path":"/t/s1.jsonl")"),
               transcript("p", "Done, from the transcript."), queue.now() + 1s);
    EXPECT_EQ(*answersOf["s1"], std::vector<std::string>{deny});
    EXPECT_TRUE(log.contains("[RequestStore] Auto-denying stale request for session s1, tool: Edit"));
    ASSERT_EQ(store.pendingRequests().size(), 1u);
    EXPECT_EQ(store.pendingRequests()[0]->sessionId, "s2");
    EXPECT_TRUE(answersOf["s2"]->empty());
    EXPECT_EQ(shown(store), (std::vector<std::string>{"s3:elicitation_dialog", "s1:stop"}));
    const NotificationEntry& stopped = store.notifications()[1];
    EXPECT_EQ(stopped.message, "Done.") << "the hook's own last message, not the transcript's";
    EXPECT_EQ(stopped.transcriptPath, "/t/s1.jsonl");
    EXPECT_EQ(stopped.createdAt, queue.now() + 1s);

    // A question still open in the transcript: the session waits for input. A stop with no message of
    // its own shows none.
    rules.notification(hook("s3", R"("notification_type":"permission_prompt","message":"Allow?")"), {},
                       queue.now());
    rules.stop(hook("s3"), transcript("p", "Which one?", true), queue.now());
    EXPECT_EQ(shown(store), (std::vector<std::string>{"s1:stop", "s3:idle_prompt"}));
    EXPECT_EQ(store.notifications()[1].message, "");
}

TEST_F(HookRulesTest, AToolFailureSaysWhichToolFailedAndWhy) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"("tool_name":"Bash","error":"exit 1","tool_result":"ignored")", "**Bash** failed:\n\nexit 1"},
        {R"("tool_name":"Read","tool_result":"no such file")", "**Read** failed:\n\nno such file"},
        {"", "**Unknown** failed:\n\nUnknown error"},
    };
    for (const auto& [fields, message] : cases) {
        SCOPED_TRACE(fields);
        rules.postToolUseFailure(hook("s1", fields), queue.now());
        ASSERT_EQ(shown(store), std::vector<std::string>{"s1:tool_error"});
        EXPECT_EQ(store.notifications()[0].message, message);
        EXPECT_EQ(store.notifications()[0].title, "");
    }
}

TEST_F(HookRulesTest, AToolFailureClearsItsSessionEvenWhenToolErrorsAreSwitchedOff) {
    defaults.set("toolErrorNotificationsEnabled", false);
    rules.notification(elicitation("s1"), {}, queue.now());
    rules.notification(elicitation("s2"), {}, queue.now());
    rules.postToolUseFailure(hook("s1", R"("tool_name":"Bash","error":"exit 1")"), queue.now());
    EXPECT_EQ(shown(store), std::vector<std::string>{"s2:elicitation_dialog"});
}

// A session that ends keeps what it reported (a finished task, a failed tool) and loses what waited
// for the user, who can no longer answer it.
TEST_F(HookRulesTest, ASessionEndKeepsPassiveEntriesDeniesItsRequestAndForgetsTheSession) {
    request("s1");
    rules.postToolUseFailure(hook("s1", R"("tool_name":"Bash","error":"exit 1")"), queue.now());
    rules.notification(elicitation("s2"), {}, queue.now());
    rules.notification(hook("s2", R"("notification_type":"permission_prompt","message":"Allow?")"), {},
                       queue.now());
    rules.notification(elicitation("s3"), {}, queue.now());
    ASSERT_EQ(shown(store), (std::vector<std::string>{"s1:tool_error", "s2:elicitation_dialog",
                                                      "s2:permission_prompt", "s3:elicitation_dialog"}));

    rules.sessionEnd(hook("s1"));
    rules.sessionEnd(hook("s2"));
    EXPECT_EQ(*answersOf["s1"], std::vector<std::string>{deny});
    EXPECT_TRUE(store.pendingRequests().empty());
    EXPECT_EQ(shown(store), (std::vector<std::string>{"s1:tool_error", "s3:elicitation_dialog"}));
    EXPECT_EQ(store.sessions().count("s1"), 0u);
    EXPECT_EQ(store.sessions().count("s2"), 0u);
    EXPECT_EQ(store.sessions().count("s3"), 1u);
}

// The agent works on, so whatever its session showed was answered. Its prompt is filled in once
// known: later reads do not replace it, a newer request's prompt does.
TEST_F(HookRulesTest, PreToolUseClearsTheSessionAndFillsInThePromptOnlyWhileNoneIsKnown) {
    rules.stop(hook("s1", R"("last_assistant_message":"Done.")"), {}, queue.now());
    rules.notification(elicitation("s2"), {}, queue.now());

    rules.preToolUse(hook("s1"), transcript(std::nullopt));
    EXPECT_EQ(shown(store), std::vector<std::string>{"s2:elicitation_dialog"});
    ASSERT_EQ(store.sessions().count("s1"), 1u);
    EXPECT_EQ(promptOf("s1"), std::nullopt);

    rules.preToolUse(hook("s1"), transcript("first prompt"));
    EXPECT_EQ(promptOf("s1"), "first prompt");
    rules.preToolUse(hook("s1"), transcript("second prompt"));
    EXPECT_EQ(promptOf("s1"), "first prompt");

    request("s1", "", transcript("third prompt"));
    rules.preToolUse(hook("s1"), transcript("fourth prompt"));
    EXPECT_EQ(promptOf("s1"), "third prompt");

    // A session that ended and comes back is known anew, with the prompt its transcript has now.
    rules.sessionEnd(hook("s1"));
    rules.preToolUse(hook("s1"), transcript("fifth prompt"));
    EXPECT_EQ(promptOf("s1"), "fifth prompt");
}

}  // namespace
}  // namespace kestrine
