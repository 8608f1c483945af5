#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "core/terminal/TerminalBridge.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/fake/RecordingClipboard.h"
#include "platform/fake/RecordingScriptRunner.h"
#include "support/ManualMainQueue.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;

class FakeProcessInspector final : public ProcessInspector {
public:
    std::map<std::string, int> holders;
    std::map<int, std::string> terminals;

    std::optional<int> firstProcessHolding(const std::string& path) const override {
        auto it = holders.find(path);
        return it == holders.end() ? std::nullopt : std::optional<int>(it->second);
    }
    std::optional<std::string> terminalOf(int pid) const override {
        auto it = terminals.find(pid);
        return it == terminals.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::vector<Process> processesOn(const std::string&) const override { return {}; }
    std::optional<int> processAtOtherEnd(const Connection&) const override { return std::nullopt; }
    std::map<std::string, std::string> environmentOf(int) const override { return {}; }
    std::optional<int> parentOf(int) const override { return std::nullopt; }
    std::size_t childCount(int) const override { return 0; }
};

// A directly driven terminal (like tmux) that records what it was asked.
class RecordingTerminal final : public TerminalBackend {
public:
    // The device, and the tmux pane when one is known.
    static std::string where(const AgentIdentity& agent) {
        return agent.tty.value_or("-") + (agent.tmuxPane ? "," + *agent.tmuxPane : "");
    }

    bool takes = false;
    std::vector<std::string> calls;

    std::string name() const override { return "fake"; }
    std::optional<std::string> sendText(const std::string& text, const std::string& cwd,
                                        const AgentIdentity& agent) override {
        calls.push_back("send:" + text + "|" + cwd + "|" + where(agent));
        return takes ? std::optional<std::string>("fake pane") : std::nullopt;
    }
    std::optional<std::string> paste(const std::string& text, const std::string& cwd,
                                     const AgentIdentity& agent) override {
        calls.push_back("paste:" + text + "|" + cwd + "|" + where(agent));
        return takes ? std::optional<std::string>("fake pane") : std::nullopt;
    }
    std::optional<std::string> sendKeys(const std::vector<std::string>& keys, const std::string& cwd,
                                        const AgentIdentity& agent) override {
        std::string joined;
        for (const std::string& key : keys)
            joined += "[" + key + "]";
        calls.push_back("keys:" + joined + "|" + cwd + "|" + where(agent));
        return takes ? std::optional<std::string>("fake pane") : std::nullopt;
    }
    std::optional<std::string> focus(const std::string& cwd, const AgentIdentity& agent) override {
        calls.push_back("focus:" + cwd + "|" + where(agent));
        return takes ? std::optional<std::string>("fake pane") : std::nullopt;
    }
};

// Which of the bridge's scripts a text is.
std::string kind(const std::string& source) {
    const bool iTerm2 = source.rfind("tell application \"iTerm2\"", 0) == 0;
    const bool terminal = source.rfind("tell application \"Terminal\"", 0) == 0;
    const bool pastes = source.find("the clipboard as text") != std::string::npos;
    if (iTerm2)
        return pastes ? "iterm2-paste" : "iterm2-focus";
    if (terminal)
        return pastes ? "terminal-paste" : "terminal-focus";
    if (source.rfind("tell application \"Warp\"", 0) == 0)
        return "warp";
    return "unknown";
}

class TerminalBridgeTest : public ::testing::Test {
protected:
    void install(std::set<std::string> running, std::optional<std::string> clipboardText = "saved") {
        clipboard = std::make_shared<RecordingClipboard>(std::move(clipboardText));
        workspace = std::make_shared<FakeWorkspace>(std::move(running));
        scripts = std::make_shared<RecordingScriptRunner>();
        scripts->respond = [this](const std::string& source) {
            const std::string k = kind(source);
            ran.push_back(k);
            clipboardDuringScripts.push_back(clipboard->text().value_or("<none>"));
            auto it = answers.find(k);
            return it == answers.end() ? ScriptRunner::Result{} : it->second;
        };
        TerminalBridge::Services services;
        services.mainQueue = &queue;
        services.clock = &queue;
        services.clipboard = clipboard;
        services.scripts = scripts;
        services.workspace = workspace;
        services.processes = processes;
        services.terminals = {terminal};
        services.logFile = home.path() / "kestrine.log";
        services.runInBackground = [this](TerminalBridge::Task task) {
            background.push_back(std::move(task));
        };
        TerminalBridge::install(std::move(services));
    }

    // The log file's messages, without their time stamps.
    std::vector<std::string> logMessages() const {
        std::ifstream in(home.path() / "kestrine.log");
        std::vector<std::string> messages;
        const std::string marker = "] [TerminalBridge] ";
        for (std::string line; std::getline(in, line);) {
            const std::size_t at = line.find(marker);
            EXPECT_EQ(line.front(), '[');
            EXPECT_NE(at, std::string::npos) << line;
            if (at != std::string::npos)
                messages.push_back(line.substr(at + marker.size()));
        }
        return messages;
    }

    void runBackground() {
        for (auto& task : background)
            task();
        background.clear();
    }

    test::TempHome home;
    test::ManualMainQueue queue;
    std::shared_ptr<FakeProcessInspector> processes = std::make_shared<FakeProcessInspector>();
    std::shared_ptr<RecordingTerminal> terminal = std::make_shared<RecordingTerminal>();
    std::shared_ptr<RecordingClipboard> clipboard;
    std::shared_ptr<FakeWorkspace> workspace;
    std::shared_ptr<RecordingScriptRunner> scripts;
    std::map<std::string, ScriptRunner::Result> answers;
    std::vector<std::string> ran;
    std::vector<std::string> clipboardDuringScripts;
    std::vector<TerminalBridge::Task> background;
};

TEST_F(TerminalBridgeTest, SendTextTriesEachTerminalInOrderThenActivatesOne) {
    const std::string iTerm2 = TerminalBridge::iTerm2BundleIdentifier;
    const std::string apple = TerminalBridge::terminalBundleIdentifier;
    const std::string warp = TerminalBridge::warpBundleIdentifier;
    const std::string openTerminal = std::string("open:") + TerminalBridge::terminalApplicationPath;
    struct Case {
        const char* name;
        std::set<std::string> running;
        std::map<std::string, ScriptRunner::Result> answers;
        std::vector<std::string> ran;
        bool taken;
        std::vector<std::string> actions;
    };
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        clipboardDuringScripts.clear();
        answers = c.answers;
        install(c.running);
        EXPECT_EQ(TerminalBridge::sendText("answer", {"/w", "", {}}), c.taken);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(workspace->actions(), c.actions);
        // Every script found the text on the clipboard.
        EXPECT_EQ(clipboardDuringScripts, std::vector<std::string>(c.ran.size(), "answer"));
        queue.advance(500ms);
    }
    const auto messages = logMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "AppleScript error: not allowed assistive access"),
              messages.end());
}

TEST_F(TerminalBridgeTest, ClipboardIsRestoredHalfASecondLater) {
    for (const std::optional<std::string>& before :
         {std::optional<std::string>("saved"), std::optional<std::string>()}) {
        SCOPED_TRACE(before.value_or("<no text>"));
        install({}, before);
        TerminalBridge::sendText("answer", {"/w", "", {}});
        EXPECT_EQ(clipboard->text(), "answer");
        queue.advance(499ms);
        EXPECT_EQ(clipboard->text(), "answer");
        queue.advance(1ms);
        EXPECT_EQ(clipboard->text(), before);
        EXPECT_EQ(queue.delayedCount(), 0u);
    }
}

TEST_F(TerminalBridgeTest, WhereNoScriptCanPasteTheClipboardIsLeftAlone) {
    install({TerminalBridge::terminalBundleIdentifier});
    scripts->runs = false;
    EXPECT_FALSE(TerminalBridge::sendText("answer", {"/w", "", {}}));
    EXPECT_FALSE(TerminalBridge::sendKeys({"2"}, {"/w", "", {}}));
    queue.advance(500ms);
    EXPECT_TRUE(clipboard->changes().empty());
    EXPECT_EQ(clipboard->text(), "saved");
    EXPECT_TRUE(scripts->sources().empty());
    // The user is still shown a terminal to answer in.
    EXPECT_EQ(
        workspace->actions(),
        (std::vector<std::string>{"activate:" + std::string(TerminalBridge::terminalBundleIdentifier),
                                  "activate:" + std::string(TerminalBridge::terminalBundleIdentifier)}));
}

TEST_F(TerminalBridgeTest, TheIdentityFromTheHookConnectionIsUsedAsItIs) {
    // The transcript names another process on another device; the hook connection's identity wins.
    processes->holders["/t/session.jsonl"] = 4242;
    processes->terminals[4242] = "/dev/pts/7";
    terminal->takes = true;
    install({});
    AgentIdentity agent;
    agent.pid = 77;
    agent.tty = "/dev/pts/3";
    agent.tmuxSocket = "/tmp/tmux-1000/default";
    agent.tmuxPane = "%4";

    EXPECT_TRUE(TerminalBridge::sendText("yes", {"/w", "/t/session.jsonl", agent}));
    EXPECT_TRUE(TerminalBridge::sendKeys({"1"}, {"/w", "/t/session.jsonl", agent}));
    EXPECT_EQ(terminal->calls,
              (std::vector<std::string>{"send:yes|/w|/dev/pts/3,%4", "keys:[1]|/w|/dev/pts/3,%4"}));
    const auto messages = logMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "agent from its hook connection: pid 77, /dev/pts/3, tmux pane %4"),
              messages.end());
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.rfind("resolveTty", 0) == 0; }),
              0)
        << "the transcript was not looked up";
}

TEST_F(TerminalBridgeTest, ADirectTerminalTakesTheTextWithoutClipboardOrScripts) {
    processes->holders["/t/session.jsonl"] = 4242;
    processes->terminals[4242] = "/dev/pts/7";
    terminal->takes = true;
    install({TerminalBridge::iTerm2BundleIdentifier});

    EXPECT_TRUE(TerminalBridge::sendText("1", {"/w", "/t/session.jsonl", {}}));
    EXPECT_EQ(terminal->calls, std::vector<std::string>{"send:1|/w|/dev/pts/7"});
    EXPECT_TRUE(clipboard->changes().empty());
    EXPECT_TRUE(scripts->sources().empty());
    EXPECT_EQ(queue.delayedCount(), 0u);

    // When it finds no pane, the AppleScript terminals follow, with the resolved device spliced in.
    terminal->takes = false;
    EXPECT_FALSE(TerminalBridge::sendText("2", {"/w", "/t/session.jsonl", {}}));
    ASSERT_EQ(ran, (std::vector<std::string>{"iterm2-paste", "terminal-paste"}));
    for (const std::string& source : scripts->sources()) {
        EXPECT_NE(source.find("if tty of"), std::string::npos);
        EXPECT_NE(source.find("is \"/dev/pts/7\" then"), std::string::npos);
    }

    EXPECT_EQ(logMessages(), (std::vector<std::string>{
                                 "sendText: \"1\" \u2192 cwd: /w, transcript: /t/session.jsonl",
                                 "resolveTty: looking up transcript /t/session.jsonl",
                                 "resolveTty: PID=4242",
                                 "resolveTty: resolved tty=/dev/pts/7",
                                 "sendText: typed into fake pane",
                                 "sendText: \"2\" \u2192 cwd: /w, transcript: /t/session.jsonl",
                                 "resolveTty: looking up transcript /t/session.jsonl",
                                 "resolveTty: PID=4242",
                                 "resolveTty: resolved tty=/dev/pts/7",
                             }));
}

TEST_F(TerminalBridgeTest, ResolveTtyLogsEachOutcome) {
    processes->holders["/t/no-tty.jsonl"] = 77;
    install({});
    struct Case {
        std::string path;
        std::optional<std::string> tty;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"", std::nullopt, {}},
        {"/t/unheld.jsonl",
         std::nullopt,
         {"resolveTty: looking up transcript /t/unheld.jsonl", "resolveTty: no PID found for transcript"}},
        {"/t/no-tty.jsonl",
         std::nullopt,
         {"resolveTty: looking up transcript /t/no-tty.jsonl", "resolveTty: PID=77",
          "resolveTty: no tty found for PID 77"}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(home.path() / "kestrine.log");
        EXPECT_EQ(TerminalBridge::resolveTty(c.path), c.tty) << c.path;
        EXPECT_EQ(logMessages(), c.messages) << c.path;
    }
}

TEST_F(TerminalBridgeTest, TwoStepSendsTheSecondTextAfterOnePointFiveSeconds) {
    install({TerminalBridge::iTerm2BundleIdentifier});
    answers["iterm2-paste"] = {true, ""};
    std::optional<bool> result;
    TerminalBridge::sendTextTwoStep("1", "free text", {"/w", "", {}}, [&](bool ok) { result = ok; });

    EXPECT_EQ(ran.size(), 1u);
    queue.advance(1499ms);
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_FALSE(result.has_value());
    queue.advance(1ms);
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_EQ(result, true);
    EXPECT_EQ(clipboardDuringScripts, (std::vector<std::string>{"1", "free text"}));
    queue.advance(500ms);
    // The first restore ran long before the second text went on the clipboard.
    EXPECT_EQ(clipboard->changes(), (std::vector<std::string>{"clear", "set:1", "clear", "set:saved", "clear",
                                                              "set:free text", "clear", "set:saved"}));
    const auto messages = logMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "sendTextTwoStep: first=\"1\", then=\"free text\" \u2192 cwd: /w");
    EXPECT_EQ(messages.back(), "sendText: \"free text\" \u2192 cwd: /w, transcript: ");
}

TEST_F(TerminalBridgeTest, KeysGoToTheDirectTerminalOneAtATime) {
    processes->holders["/t/session.jsonl"] = 4242;
    processes->terminals[4242] = "/dev/pts/7";
    terminal->takes = true;
    install({TerminalBridge::iTerm2BundleIdentifier});
    const auto gap = TerminalBridge::keyGap;

    EXPECT_TRUE(TerminalBridge::sendKeys({"2", "Enter"}, {"/w", "/t/session.jsonl", {}}));
    EXPECT_EQ(terminal->calls, std::vector<std::string>{"keys:[2]|/w|/dev/pts/7"});
    queue.advance(gap - 1ms);
    EXPECT_EQ(terminal->calls.size(), 1u) << "keys that arrive together are read as typed text";
    queue.advance(1ms);
    EXPECT_EQ(terminal->calls, (std::vector<std::string>{"keys:[2]|/w|/dev/pts/7", "keys:[Enter]|/w|/dev/pts/7"}));

    terminal->calls.clear();
    const std::vector<std::string> keys = {"Down", "Down", "BTab", "Escape", "Space", "Tab", "Up", "Left", "Right"};
    EXPECT_TRUE(TerminalBridge::sendKeys(keys, {"/w", "", {}}));
    queue.advance(gap * 8);
    std::vector<std::string> expected;
    for (const std::string& key : keys) expected.push_back("keys:[" + key + "]|/w|-");
    EXPECT_EQ(terminal->calls, expected);
    EXPECT_TRUE(clipboard->changes().empty());
    EXPECT_TRUE(scripts->sources().empty());
    const auto messages = logMessages();
    ASSERT_GE(messages.size(), 5u);
    EXPECT_EQ(messages[0], "sendKeys: 2 Enter \u2192 cwd: /w, transcript: /t/session.jsonl");
    EXPECT_EQ(messages[4], "sendKeys: pressed 2 in fake pane");
    EXPECT_EQ(messages.back(), "sendKeys: pressed Right in fake pane");
}

TEST_F(TerminalBridgeTest, StepsMixKeysAndTextsInOrderAndStopAtTheFirstNobodyTakes) {
    terminal->takes = true;
    install({});
    const auto gap = TerminalBridge::keyGap;
    std::optional<bool> result;
    TerminalBridge::sendSteps({TerminalStep::key("3"), TerminalStep::text("Solarized, please"), TerminalStep::key("1"),
                               TerminalStep::paste("mine\x1b"), TerminalStep::key("Down")},
                              {"/w", "", {}}, [&](bool ok) { result = ok; });
    queue.advance(gap * 4);
    EXPECT_EQ(terminal->calls, (std::vector<std::string>{"keys:[3]|/w|-", "send:Solarized, please|/w|-",
                                                         "keys:[1]|/w|-", "paste:mine|/w|-", "keys:[Down]|/w|-"}));
    EXPECT_EQ(result, true);
    EXPECT_EQ(logMessages().front(),
              "sendKeys: 3 \"Solarized, please\" 1 paste:\"mine\\x1b\" Down \u2192 cwd: /w, transcript: ");

    // When the terminal goes away half-way, the rest is not sent anywhere else.
    terminal->calls.clear();
    result.reset();
    TerminalBridge::sendSteps({TerminalStep::key("2"), TerminalStep::key("Right"), TerminalStep::key("Enter")},
                              {"/w", "", {}}, [&](bool ok) { result = ok; });
    terminal->takes = false;
    queue.advance(gap * 2);
    EXPECT_EQ(terminal->calls, (std::vector<std::string>{"keys:[2]|/w|-", "keys:[Right]|/w|-"}));
    EXPECT_EQ(result, false);
    EXPECT_EQ(logMessages().back(), "sendKeys: stopped before Right");

    // A key outside the vocabulary refuses the whole sequence before anything is sent.
    terminal->calls.clear();
    terminal->takes = true;
    TerminalBridge::sendSteps({TerminalStep::text("hello"), TerminalStep::key("C-c")}, {"/w", "", {}},
                              [&](bool ok) { result = ok; });
    EXPECT_EQ(result, false);
    EXPECT_TRUE(terminal->calls.empty());
}

TEST_F(TerminalBridgeTest, KeysOutsideTheVocabularyRefuseTheWholeSequence) {
    terminal->takes = true;
    install({TerminalBridge::iTerm2BundleIdentifier});
    struct Case {
        std::vector<std::string> keys;
        std::string logged;
    };
    const Case cases[] = {
        {{}, "sendKeys: refused: no keys"},
        {{"2", "-t"}, "sendKeys: refused: unknown key \"-t\""},
        {{";"}, "sendKeys: refused: unknown key \";\""},
        {{"1", "kill-server"}, "sendKeys: refused: unknown key \"kill-server\""},
        {{"C-c"}, "sendKeys: refused: unknown key \"C-c\""},
        {{"12"}, "sendKeys: refused: unknown key \"12\""},
        {{"enter"}, "sendKeys: refused: unknown key \"enter\""},
        {{""}, "sendKeys: refused: unknown key \"\""},
        {{"Enter\nrm -rf ~"}, "sendKeys: refused: unknown key \"Enter\\nrm -rf ~\""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(home.path() / "kestrine.log");
        EXPECT_FALSE(TerminalBridge::sendKeys(c.keys, {"/w", "", {}})) << c.logged;
        const auto messages = logMessages();
        ASSERT_EQ(messages.size(), 2u) << c.logged;  // each on one line
        EXPECT_EQ(messages[1], c.logged);
    }
    EXPECT_TRUE(terminal->calls.empty());
    EXPECT_TRUE(clipboard->changes().empty());
    EXPECT_TRUE(scripts->sources().empty());
    EXPECT_TRUE(workspace->actions().empty());
}

TEST_F(TerminalBridgeTest, ScriptTerminalsTypeDigitKeysAsTextAndNothingElse) {
    const std::string apple = TerminalBridge::terminalBundleIdentifier;
    struct Case {
        std::vector<std::string> keys;
        std::vector<std::string> clipboard;  // what was pasted, or nothing
    };
    const Case cases[] = {
        {{"2"}, {"clear", "set:2", "clear", "set:saved"}},
        {{"3", "Enter"}, {"clear", "set:3", "clear", "set:saved"}},
        {{"1", "0", "Enter"}, {"clear", "set:10", "clear", "set:saved"}},
        {{"Enter"}, {}},
        {{"2", "Enter", "1"}, {}},
        {{"Down", "Enter"}, {}},
        {{"Escape"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.size() > 0 ? c.keys.front() : "");
        answers["terminal-paste"] = {true, ""};
        install({apple});
        const bool taken = TerminalBridge::sendKeys(c.keys, {"/w", "", {}});
        queue.advance(500ms);
        EXPECT_EQ(taken, !c.clipboard.empty());
        EXPECT_EQ(clipboard->changes(), c.clipboard);
        // A sequence no terminal can take still brings a terminal forward for the user.
        EXPECT_EQ(workspace->actions(), c.clipboard.empty() ? std::vector<std::string>{"activate:" + apple}
                                                            : std::vector<std::string>{});
    }
    // The direct terminal was asked first every time.
    EXPECT_EQ(terminal->calls.size(), std::size(cases));
}

TEST_F(TerminalBridgeTest, FocusRunsItsScriptsInTheBackgroundAndNeverTriesWarp) {
    const std::string iTerm2 = TerminalBridge::iTerm2BundleIdentifier;
    const std::string warp = TerminalBridge::warpBundleIdentifier;
    struct Case {
        const char* name;
        bool direct;
        std::set<std::string> running;
        std::map<std::string, ScriptRunner::Result> answers;
        std::vector<std::string> ran;
        bool found;
        std::vector<std::string> actions;
    };
    const Case cases[] = {
        {"the direct terminal focuses", true, {iTerm2}, {}, {}, true, {}},
        {"iTerm2 first", false, {iTerm2}, {{"iterm2-focus", {true, ""}}}, {"iterm2-focus"}, true, {}},
        {"then Terminal",
         false,
         {iTerm2},
         {{"terminal-focus", {true, ""}}},
         {"iterm2-focus", "terminal-focus"},
         true,
         {}},
        {"Warp is only activated",
         false,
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
        terminal->takes = c.direct;
        install(c.running);
        std::optional<bool> found;
        TerminalBridge::focusTerminalTab({"/w", "", {}}, [&](bool ok) { found = ok; });
        EXPECT_TRUE(ran.empty());  // nothing ran on the calling thread
        ASSERT_EQ(background.size(), 1u);
        runBackground();
        EXPECT_EQ(ran, c.ran);
        EXPECT_TRUE(workspace->actions().empty());  // the activation hops back to the main queue
        EXPECT_FALSE(found.has_value());
        queue.runPending();
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(workspace->actions(), c.actions);
        EXPECT_TRUE(clipboard->changes().empty());
    }
}

}  // namespace
}  // namespace kestrine
