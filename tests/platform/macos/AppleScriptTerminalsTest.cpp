/*
 * Runs AppleScriptTerminals behind a real TerminalBridge, with fakes that record clipboard
 * changes, scripts run and applications opened or activated. Each script is recognised by its text
 * and answered from a table the test fills, so a test can choose which terminal accepts. The
 * manual queue serves as both main queue and clock: delays pass only when a test advances it,
 * while results from the bridge's own threads have to be waited for with runUntil(). The tests
 * check the order of attempts, the fallback to an application, and when the user's clipboard comes
 * back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "FakeWorkspace.h"
#include "RecordingClipboard.h"
#include "RecordingScriptRunner.h"
#include "core/terminal/TerminalBridge.h"
#include "platform/macos/AppleScriptTerminals.h"
#include "support/LogCapture.h"
#include "support/ManualMainQueue.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;

// Nothing holds a transcript open; the tests pass no transcript.
class NoProcesses final : public ProcessInspector {
public:
    // Each lookup gives the empty answer, so the results do not depend on what runs on the
    // machine.
    std::optional<int> firstProcessHolding(const std::string&) const override { return std::nullopt; }
    std::optional<std::string> terminalOf(int) const override { return std::nullopt; }
    std::vector<Process> processesOn(const std::string&) const override { return {}; }
    std::optional<int> processAtOtherEnd(const Connection&) const override { return std::nullopt; }
    std::map<std::string, std::string> environmentOf(int) const override { return {}; }
    std::optional<int> parentOf(int) const override { return std::nullopt; }
    std::size_t childCount(int) const override { return 0; }
};

// Which of the scripts a text is.
std::string kind(const std::string& source) {
    // rfind() with position 0 can match only at the start, which makes it a prefix test.
    const bool iTerm2 = source.rfind("tell application \"iTerm2\"", 0) == 0;
    const bool terminal = source.rfind("tell application \"Terminal\"", 0) == 0;
    // Pasting scripts read the clipboard and focusing ones do not, which tells the two scripts of
    // one application apart.
    const bool pastes = source.find("the clipboard as text") != std::string::npos;
    if (iTerm2)
        return pastes ? "iterm2-paste" : "iterm2-focus";
    if (terminal)
        return pastes ? "terminal-paste" : "terminal-focus";
    if (source.rfind("tell application \"Warp\"", 0) == 0)
        return "warp";
    // No table has an answer under this name, so an unrecognised script counts as refused and
    // shows up in the list of scripts run.
    return "unknown";
}

// The AppleScript terminals as the Mac's bridge drives them: the only terminal of a bridge here.
class AppleScriptTerminalsTest : public ::testing::Test {
protected:
    // Replaces the fakes and the bridge, but keeps answers, ran and clipboardDuringScripts; tests
    // that loop over cases reset what they compare. An empty clipboardText stands for a clipboard
    // without text.
    void install(std::set<std::string> running, std::optional<std::string> clipboardText = "saved") {
        clipboard = std::make_shared<RecordingClipboard>(std::move(clipboardText));
        workspace = std::make_shared<FakeWorkspace>(std::move(running));
        scripts = std::make_shared<RecordingScriptRunner>();
        scripts->respond = [this](const std::string& source) {
            const std::string k = kind(source);
            ran.push_back(k);
            // Taken at the moment the script runs, since the clipboard is restored later and a
            // check afterwards could not show what the script had found.
            clipboardDuringScripts.push_back(clipboard->text().value_or("<none>"));
            auto it = answers.find(k);
            // A script without an entry gets a default Result, which the bridge treats as not
            // accepted, so tables list only the scripts that succeed. The lookup happens at each
            // run, so answers may also be set after install().
            return it == answers.end() ? ScriptRunner::Result{} : it->second;
        };
        TerminalBridge::Services services;
        services.mainQueue = &queue;
        // The same queue is the clock, so advance() decides when delayed work such as the
        // clipboard restore becomes due.
        services.clock = &queue;
        services.processes = std::make_shared<NoProcesses>();
        services.terminals = {std::make_shared<AppleScriptTerminals>(queue, clipboard, scripts, workspace)};
        services.logFile = home.path() / "kestrine.log";
        bridge = std::make_unique<TerminalBridge>(std::move(services));
    }

    // The bridge works on threads of its own: runs the main queue until the outcome arrives there.
    std::optional<bool> outcome(const std::function<void(AgentTerminal::Done)>& send) {
        // Stays empty if no outcome arrives, so the caller's comparison with true or false fails
        // as well.
        std::optional<bool> result;
        send([&](bool ok) { result = ok; });
        EXPECT_TRUE(queue.runUntil([&] { return result.has_value(); }));
        return result;
    }

    test::TempHome home;
    test::ManualMainQueue queue;
    std::shared_ptr<RecordingClipboard> clipboard;
    std::shared_ptr<FakeWorkspace> workspace;
    std::shared_ptr<RecordingScriptRunner> scripts;
    std::map<std::string, ScriptRunner::Result> answers;
    std::vector<std::string> ran;
    std::vector<std::string> clipboardDuringScripts;
    // Declared last and so destroyed first, while the queue it points to and the fakes still
    // exist.
    std::unique_ptr<TerminalBridge> bridge;
};

TEST_F(AppleScriptTerminalsTest, SendTextTriesEachTerminalInOrderThenActivatesOne) {
    const std::string iTerm2 = AppleScriptTerminals::iTerm2BundleIdentifier;
    const std::string apple = AppleScriptTerminals::terminalBundleIdentifier;
    const std::string warp = AppleScriptTerminals::warpBundleIdentifier;
    // The workspace fake records an opened application as "open:" with its path, and an activated
    // one as "activate:" with its identifier.
    const std::string openTerminal = std::string("open:") + AppleScriptTerminals::terminalApplicationPath;
    struct Case {
        const char* name;
        std::set<std::string> running;
        std::map<std::string, ScriptRunner::Result> answers;
        std::vector<std::string> ran;
        bool taken;
        std::vector<std::string> actions;
    };
    // iTerm2 and Warp are scripted only when they run, but Terminal's script is tried even when
    // Terminal does not: with iTerm2 and Warp running, all three scripts run in turn. An
    // application is activated or opened only after each attempt failed. In the assistive access
    // row the result says true but carries an error text, and the error wins.
    const Case cases[] = {
        {"nothing runs: Terminal's script answers for itself, then Terminal is opened",
         {},
         {},
         {"terminal-paste"},
         false,
         {openTerminal}},
        {"iTerm2 takes it", {iTerm2}, {{"iterm2-paste", {true, ""}}}, {"iterm2-paste"}, true, {}},
        {"iTerm2 finds no session, Terminal takes it",
         {iTerm2, apple},
         {{"terminal-paste", {true, ""}}},
         {"iterm2-paste", "terminal-paste"},
         true,
         {}},
        {"Warp is the last try",
         {iTerm2, warp},
         {{"warp", {true, ""}}},
         {"iterm2-paste", "terminal-paste", "warp"},
         true,
         {}},
        {"a script error counts as false",
         {warp},
         {{"warp", {true, "not allowed assistive access"}}},
         {"terminal-paste", "warp"},
         false,
         {"activate:" + warp}},
        {"Terminal is activated before iTerm2",
         {iTerm2, apple},
         {},
         {"iterm2-paste", "terminal-paste"},
         false,
         {"activate:" + apple}},
    };
    // Spans all the cases, because the error line it is checked for comes from only one of them.
    test::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        clipboardDuringScripts.clear();
        answers = c.answers;
        install(c.running);
        EXPECT_EQ(outcome([&](auto done) { bridge->sendText("answer", {"/w", "", {}}, done); }), c.taken);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(workspace->actions(), c.actions);
        // Every script found the text on the clipboard.
        EXPECT_EQ(clipboardDuringScripts, std::vector<std::string>(c.ran.size(), "answer"));
        // Lets this case's clipboard restore run now, so that it is not still waiting on the
        // shared queue during the next case.
        queue.advance(500ms);
    }
    EXPECT_TRUE(log.contains("AppleScript error: not allowed assistive access"));
}

TEST_F(AppleScriptTerminalsTest, ClipboardIsRestoredHalfASecondLater) {
    // Starts once with text and once without, since a clipboard that held no text must end up
    // without text again.
    for (const std::optional<std::string>& before :
         {std::optional<std::string>("saved"), std::optional<std::string>()}) {
        SCOPED_TRACE(before.value_or("<no text>"));
        install({}, before);
        EXPECT_EQ(outcome([&](auto done) { bridge->sendText("answer", {"/w", "", {}}, done); }), false);
        EXPECT_EQ(clipboard->text(), "answer");
        // 499 ms and then 1 ms more pin the delay to exactly 500 ms: the pasted text is still
        // there just before and gone right at it.
        queue.advance(499ms);
        EXPECT_EQ(clipboard->text(), "answer");
        queue.advance(1ms);
        EXPECT_EQ(clipboard->text(), before);
        // No timer may be left behind once the clipboard is back.
        EXPECT_EQ(queue.delayedCount(), 0u);
    }
}

TEST_F(AppleScriptTerminalsTest, PastesWithinHalfASecondOfEachOtherGiveTheUsersOwnClipboardBack) {
    install({AppleScriptTerminals::iTerm2BundleIdentifier});
    answers["iterm2-paste"] = {true, ""};
    EXPECT_EQ(outcome([&](auto done) { bridge->sendText("to a", {"/a", "", {}, "A"}, done); }), true);
    // The first paste is at 0 ms with its restore due at 500, the second at 100 ms with its
    // restore due at 600. If the second paste saved what it found, it would later put back "to a"
    // and the user's own text would be lost.
    queue.advance(100ms);
    EXPECT_EQ(outcome([&](auto done) { bridge->sendText("to b", {"/b", "", {}, "B"}, done); }), true);
    // The first restore falls after the second paste: it is left to the second one's.
    queue.advance(400ms);
    EXPECT_EQ(clipboard->text(), "to b");
    queue.advance(100ms);
    EXPECT_EQ(clipboard->text(), "saved");
    EXPECT_EQ(clipboardDuringScripts, (std::vector<std::string>{"to a", "to b"}));
}

TEST_F(AppleScriptTerminalsTest, TwoStepPutsEachTextOnTheClipboardAfterTheFirstIsRestored) {
    install({AppleScriptTerminals::iTerm2BundleIdentifier});
    answers["iterm2-paste"] = {true, ""};
    std::optional<bool> result;
    bridge->sendTextTwoStep("1", "free text", {"/w", "", {}}, [&](bool ok) { result = ok; });
    // The first restore (half a second) and the second text (1.5 seconds) are both due on the queue.
    ASSERT_TRUE(queue.runUntil([&] { return queue.delayedCount() == 2; }));
    // Passes the restore at 500 ms and reaches the second text at 1500 ms; that paste then
    // finishes on its own, hence the wait for the result.
    queue.advance(1500ms);
    ASSERT_TRUE(queue.runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, true);
    EXPECT_EQ(clipboardDuringScripts, (std::vector<std::string>{"1", "free text"}));
    queue.advance(500ms);
    // Each write is a clear followed by a set. Two pastes and two restores make four pairs, and
    // "set:saved" between the texts shows that the first restore came before the second paste.
    EXPECT_EQ(clipboard->changes(), (std::vector<std::string>{"clear", "set:1", "clear", "set:saved", "clear",
                                                              "set:free text", "clear", "set:saved"}));
}

TEST_F(AppleScriptTerminalsTest, DigitKeysArePastedAsTextAndOtherKeysOnlyActivateATerminal) {
    const std::string apple = AppleScriptTerminals::terminalBundleIdentifier;
    struct Case {
        std::vector<std::string> keys;
        std::vector<std::string> clipboard;  // what was pasted, or nothing
    };
    // Digits are joined into one text and Enter is left out: "1", "0", "Enter" pastes "10". Down
    // with Enter has no digit to paste, so the clipboard stays untouched.
    const Case cases[] = {
        {{"2"}, {"clear", "set:2", "clear", "set:saved"}},
        {{"1", "0", "Enter"}, {"clear", "set:10", "clear", "set:saved"}},
        {{"Down", "Enter"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.front());
        answers["terminal-paste"] = {true, ""};
        install({apple});
        const auto taken = outcome([&](auto done) { bridge->sendKeys(c.keys, {"/w", "", {}}, done); });
        // The restore must have run before the changes are compared, because the expected lists
        // end with it.
        queue.advance(500ms);
        // An empty expected clipboard also means that the keys were not taken and that Terminal
        // was brought to the front instead.
        EXPECT_EQ(taken, !c.clipboard.empty());
        EXPECT_EQ(clipboard->changes(), c.clipboard);
        EXPECT_EQ(workspace->actions(), c.clipboard.empty() ? std::vector<std::string>{"activate:" + apple}
                                                            : std::vector<std::string>{});
    }
}

TEST_F(AppleScriptTerminalsTest, FocusRunsItsScriptsAndNeverTriesWarp) {
    const std::string iTerm2 = AppleScriptTerminals::iTerm2BundleIdentifier;
    const std::string warp = AppleScriptTerminals::warpBundleIdentifier;
    struct Case {
        const char* name;
        std::set<std::string> running;
        std::map<std::string, ScriptRunner::Result> answers;
        std::vector<std::string> ran;
        bool found;
        std::vector<std::string> actions;
    };
    // As with pasting, Terminal's script runs although only iTerm2 or Warp is running. The last
    // row gives Warp's script a successful answer, so trying it by mistake would change both the
    // result and the list of scripts.
    const Case cases[] = {
        {"iTerm2 first", {iTerm2}, {{"iterm2-focus", {true, ""}}}, {"iterm2-focus"}, true, {}},
        {"then Terminal",
         {iTerm2},
         {{"terminal-focus", {true, ""}}},
         {"iterm2-focus", "terminal-focus"},
         true,
         {}},
        {"Warp is only activated",
         {warp},
         {{"warp", {true, ""}}},
         {"terminal-focus"},
         false,
         {"activate:" + warp}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        answers = c.answers;
        install(c.running);
        EXPECT_EQ(outcome([&](auto done) { bridge->focusTerminalTab({"/w", "", {}}, done); }), c.found);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(workspace->actions(), c.actions);
        // Focusing leaves the clipboard alone, so there is no restore to wait for between cases.
        EXPECT_TRUE(clipboard->changes().empty());
    }
}

}  // namespace
}  // namespace kestrine
