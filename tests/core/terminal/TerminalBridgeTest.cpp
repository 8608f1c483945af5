/*
 * Drives TerminalBridge with fake terminals, a fake process lookup and a queue that also serves as
 * the clock, so delays pass only when a test advances them. A request goes into the bridge, which
 * works on its own threads and asks the terminals in order; each fake records the call as one
 * string and accepts or refuses it by its takes flag. The outcome comes back through the main
 * queue, which the test has to run. The fakes have no locks, so tests read or change them once an
 * outcome has arrived or while the work waits for a timer.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "core/terminal/TerminalBridge.h"
#include "support/BlockingTerminal.h"
#include "support/ManualMainQueue.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;

// Answers the two lookups that lead from a transcript to a device out of maps the test fills: path
// to pid, then pid to terminal. A pid found in the first map but not in the second plays a process
// without a terminal. The other queries give empty answers.
class FakeProcessInspector final : public ProcessInspector {
public:
    std::map<std::string, int> holders;
    std::map<int, std::string> terminals;

    std::optional<int> firstProcessHolding(const std::string& path) const override {
        // find() is used because operator[] would add an entry for an unknown path, and cannot be
        // called in a const method.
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
        // Gives "/dev/pts/3,%4" with a pane, "/dev/pts/7" without one, and "-" when no device is
        // known, so an unresolved agent shows up in the expected strings.
        return agent.tty.value_or("-") + (agent.tmuxPane ? "," + *agent.tmuxPane : "");
    }

    // One switch for all four requests. The call is recorded before the switch is looked at, so
    // refused requests appear in calls as well.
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
        // Brackets show where keys begin and end: two keys in one call would read
        // "keys:[2][Enter]", while keys sent one by one give two entries.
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

// A terminal that types text only and brings a window forward when asked (as the AppleScript
// terminals of the Mac do); records what it was asked.
class TextOnlyTerminal final : public TerminalBackend {
public:
    // Governs text and focus only; pastes and keys are refused whatever its value.
    bool takes = false;
    std::vector<std::string> calls;

    std::string name() const override { return "text only"; }
    std::optional<std::string> sendText(const std::string& text, const std::string& cwd,
                                        const AgentIdentity& agent) override {
        calls.push_back("send:" + text + "|" + cwd + "|" + RecordingTerminal::where(agent));
        return takes ? std::optional<std::string>("text-only tab") : std::nullopt;
    }
    std::optional<std::string> paste(const std::string&, const std::string&, const AgentIdentity&) override {
        calls.push_back("paste");
        return std::nullopt;
    }
    std::optional<std::string> sendKeys(const std::vector<std::string>&, const std::string&,
                                        const AgentIdentity&) override {
        calls.push_back("keys");
        return std::nullopt;
    }
    std::optional<std::string> focus(const std::string& cwd, const AgentIdentity&) override {
        calls.push_back("focus:" + cwd);
        return takes ? std::optional<std::string>("text-only tab") : std::nullopt;
    }
    // Tells the bridge that refused keys may be tried again as text. RecordingTerminal does not
    // override this, and the tests expect it never to be sent digits that way.
    bool pressesKeys() const override { return false; }
    // Reports success regardless of takes, yet the tests expect the whole request to fail: a
    // window brought forward does not count as an answer delivered.
    bool bringAnyForward() override {
        calls.push_back("forward");
        return true;
    }
};

class TerminalBridgeTest : public ::testing::Test {
protected:
    // One ManualMainQueue is handed over as both main queue and clock, so neither outcomes nor
    // delays move on without the test. The bridge gets the same process lookup the fixture holds,
    // which lets a test fill its maps after the bridge has been built.
    TerminalBridge::Services services(std::vector<std::shared_ptr<TerminalBackend>> terminals) {
        TerminalBridge::Services services;
        services.mainQueue = &queue;
        services.clock = &queue;
        services.processes = processes;
        services.terminals = std::move(terminals);
        services.logFile = home.path() / "kestrine.log";
        return services;
    }

    // The log file's messages, without their time stamps.
    std::vector<std::string> logMessages() const {
        std::ifstream in(home.path() / "kestrine.log");
        std::vector<std::string> messages;
        // Everything up to and including the marker is cut off, which leaves for example
        // "sendText: typed into fake pane". A line without the marker fails the test and is left
        // out of the result.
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

    // The bridge works on threads of its own: runs the main queue until the outcome arrives there.
    std::optional<bool> outcome(const std::function<void(AgentTerminal::Done)>& send) {
        // The callback writes to this local from the main queue, which runs inside runUntil()
        // below. If no outcome arrives the value stays empty, and then equals neither true nor
        // false in the caller's comparison.
        std::optional<bool> result;
        send([&](bool ok) { result = ok; });
        EXPECT_TRUE(queue.runUntil([&] { return result.has_value(); }));
        return result;
    }
    // Runs the main queue until the work in a lane waits for a timer (the delay before its next step).
    void untilWaiting() {
        ASSERT_TRUE(queue.runUntil([&] { return queue.delayedCount() > 0; }));
    }
    // Lets `count` delays of `each` pass, one after the other.
    void passDelays(int count, std::chrono::milliseconds each) {
        // Each round waits until the timer has been set before it moves the clock. Advancing
        // earlier would let the delay start from the later time and leave it pending. A sequence
        // of n steps has n - 1 delays.
        for (int i = 0; i < count; ++i) {
            untilWaiting();
            queue.advance(each);
        }
    }

    // The order of these members matters. services() reads home, queue and processes while the
    // bridge is being built, so they have to come before it; and as members are destroyed in
    // reverse, the bridge goes first, while everything it uses still exists.
    test::TempHome home;
    test::ManualMainQueue queue;
    std::shared_ptr<FakeProcessInspector> processes = std::make_shared<FakeProcessInspector>();
    std::shared_ptr<RecordingTerminal> terminal = std::make_shared<RecordingTerminal>();
    std::shared_ptr<TextOnlyTerminal> textOnly = std::make_shared<TextOnlyTerminal>();
    // The direct terminal first, the text-only one after it, as the platforms order them.
    TerminalBridge bridge{services({terminal, textOnly})};
};

TEST_F(TerminalBridgeTest, TheIdentityFromTheHookConnectionIsUsedAsItIs) {
    // The transcript names another process on another device; the hook connection's identity wins.
    processes->holders["/t/session.jsonl"] = 4242;
    processes->terminals[4242] = "/dev/pts/7";
    terminal->takes = true;
    AgentIdentity agent;
    agent.pid = 77;
    agent.tty = "/dev/pts/3";
    agent.tmuxSocket = "/tmp/tmux-1000/default";
    agent.tmuxPane = "%4";

    // Working folder, transcript path and agent identity, in that order; a fourth member, used
    // further down, names the session.
    const TerminalTarget target{"/w", "/t/session.jsonl", agent};
    EXPECT_EQ(outcome([&](auto done) { bridge.sendText("yes", target, done); }), true);
    EXPECT_EQ(outcome([&](auto done) { bridge.sendKeys({"1"}, target, done); }), true);
    // Both requests carry /dev/pts/3 and the pane, not the /dev/pts/7 that the transcript would
    // have led to.
    EXPECT_EQ(terminal->calls,
              (std::vector<std::string>{"send:yes|/w|/dev/pts/3,%4", "keys:[1]|/w|/dev/pts/3,%4"}));
    const auto messages = logMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "agent from its hook connection: pid 77, /dev/pts/3, tmux pane %4"),
              messages.end());
    // rfind() with position 0 matches only at the start of the message, so this counts messages
    // that begin with "resolveTty".
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.rfind("resolveTty", 0) == 0; }),
              0)
        << "the transcript was not looked up";
}

TEST_F(TerminalBridgeTest, TerminalsAreTriedInOrderAndOneIsBroughtForwardWhenNoneTakesTheText) {
    processes->holders["/t/session.jsonl"] = 4242;
    processes->terminals[4242] = "/dev/pts/7";
    terminal->takes = true;

    // The identity is empty, so the device has to be found through the transcript: to pid 4242,
    // then to /dev/pts/7.
    const TerminalTarget target{"/w", "/t/session.jsonl", {}};
    EXPECT_EQ(outcome([&](auto done) { bridge.sendText("1", target, done); }), true);
    EXPECT_EQ(terminal->calls, std::vector<std::string>{"send:1|/w|/dev/pts/7"});
    EXPECT_TRUE(textOnly->calls.empty()) << "the first terminal that takes the text ends the search";
    // A single text has no later step, so no timer may be left behind.
    EXPECT_EQ(queue.delayedCount(), 0u);

    // When it finds no pane, the next terminal follows, with the resolved device.
    terminal->takes = false;
    textOnly->takes = true;
    EXPECT_EQ(outcome([&](auto done) { bridge.sendText("2", target, done); }), true);
    EXPECT_EQ(textOnly->calls, std::vector<std::string>{"send:2|/w|/dev/pts/7"});

    // When none takes it, a terminal is brought forward for the user to answer in.
    textOnly->takes = false;
    textOnly->calls.clear();
    // With neither transcript nor identity there is nothing to look up: the text goes out with "-"
    // as its device, and the log below has no resolveTty line for it.
    EXPECT_EQ(outcome([&](auto done) { bridge.sendText("3", {"/w", "", {}}, done); }), false);
    EXPECT_EQ(textOnly->calls, (std::vector<std::string>{"send:3|/w|-", "forward"}));

    // The log covers all three requests. The lookup lines appear twice, once for each of the first
    // two, so the device is resolved afresh for each request and not remembered from the one
    // before.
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
                                 "sendText: typed into text-only tab",
                                 "sendText: \"3\" \u2192 cwd: /w, transcript: ",
                                 "sendText: no terminal took the text",
                             }));
}

TEST_F(TerminalBridgeTest, ResolveTtyLogsEachOutcome) {
    processes->holders["/t/held.jsonl"] = 4242;
    processes->terminals[4242] = "/dev/pts/7";
    processes->holders["/t/no-tty.jsonl"] = 77;
    terminal->takes = true;
    // The path to look up, the device expected to reach the terminal, and the resolveTty messages
    // expected on the way.
    struct Case {
        std::string path;
        std::optional<std::string> tty;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"", std::nullopt, {}},
        {"/t/held.jsonl",
         "/dev/pts/7",
         {"resolveTty: looking up transcript /t/held.jsonl", "resolveTty: PID=4242",
          "resolveTty: resolved tty=/dev/pts/7"}},
        {"/t/unheld.jsonl",
         std::nullopt,
         {"resolveTty: looking up transcript /t/unheld.jsonl", "resolveTty: no PID found for transcript"}},
        {"/t/no-tty.jsonl",
         std::nullopt,
         {"resolveTty: looking up transcript /t/no-tty.jsonl", "resolveTty: PID=77",
          "resolveTty: no tty found for PID 77"}},
    };
    for (const Case& c : cases) {
        // Starts each case with no log, so its messages are compared without those of the cases
        // before it.
        std::filesystem::remove(home.path() / "kestrine.log");
        terminal->calls.clear();
        EXPECT_EQ(outcome([&](auto done) { bridge.sendText("yes", {"/w", c.path, {}}, done); }), true);
        // A lookup that fails does not stop the text: the terminal is still asked, with "-" in
        // place of the device, and may find the agent by its folder.
        EXPECT_EQ(terminal->calls, std::vector<std::string>{"send:yes|/w|" + c.tty.value_or("-")}) << c.path;
        auto messages = logMessages();
        // Keeps only the lookup messages; the sendText lines around them are checked elsewhere.
        std::erase_if(messages, [](const std::string& m) { return m.rfind("resolveTty", 0) != 0; });
        EXPECT_EQ(messages, c.messages) << c.path;
    }
}

TEST_F(TerminalBridgeTest, TwoStepSendsTheSecondTextAfterOnePointFiveSeconds) {
    terminal->takes = true;
    std::optional<bool> result;
    bridge.sendTextTwoStep("1", "free text", {"/w", "", {}}, [&](bool ok) { result = ok; });

    untilWaiting();
    EXPECT_EQ(terminal->calls, std::vector<std::string>{"send:1|/w|-"});
    // One millisecond short of the delay nothing more may have been typed, and the caller may not
    // have heard yet. The next advance completes the 1500 ms.
    queue.advance(1499ms);
    EXPECT_EQ(terminal->calls.size(), 1u);
    EXPECT_FALSE(result.has_value());
    queue.advance(1ms);
    ASSERT_TRUE(queue.runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(terminal->calls, (std::vector<std::string>{"send:1|/w|-", "send:free text|/w|-"}));
    EXPECT_EQ(result, true);
    const auto messages = logMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "sendTextTwoStep: first=\"1\", then=\"free text\" \u2192 cwd: /w");
    EXPECT_EQ(messages.back(), "sendText: typed into fake pane");

    // A first text nobody took fails the whole answer, though the second went.
    terminal->takes = false;
    // Without this the old value would end the runUntil() below at once, before the second text
    // was sent.
    result.reset();
    bridge.sendTextTwoStep("1", "free text", {"/w", "", {}}, [&](bool ok) { result = ok; });
    untilWaiting();
    // The work is waiting for its timer here, so the first text has been refused already and only
    // the second meets the changed answer. The outcome is false because both have to be taken.
    terminal->takes = true;
    queue.advance(1500ms);
    ASSERT_TRUE(queue.runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(terminal->calls.back(), "send:free text|/w|-");
    EXPECT_EQ(result, false);
}

TEST_F(TerminalBridgeTest, KeysGoToTheDirectTerminalOneAtATime) {
    processes->holders["/t/session.jsonl"] = 4242;
    processes->terminals[4242] = "/dev/pts/7";
    terminal->takes = true;
    const auto gap = TerminalBridge::keyGap;

    std::optional<bool> result;
    bridge.sendKeys({"2", "Enter"}, {"/w", "/t/session.jsonl", {}}, [&](bool ok) { result = ok; });
    untilWaiting();
    EXPECT_EQ(terminal->calls, std::vector<std::string>{"keys:[2]|/w|/dev/pts/7"});
    // Stops just before the gap is over to show that the second key waits for the full time.
    queue.advance(gap - 1ms);
    EXPECT_EQ(terminal->calls.size(), 1u) << "keys that arrive together are read as typed text";
    queue.advance(1ms);
    ASSERT_TRUE(queue.runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, true);
    EXPECT_EQ(terminal->calls,
              (std::vector<std::string>{"keys:[2]|/w|/dev/pts/7", "keys:[Enter]|/w|/dev/pts/7"}));

    terminal->calls.clear();
    // Nine keys, hence the eight gaps passed below.
    const std::vector<std::string> keys = {"Down", "Down", "BTab", "Escape", "Space",
                                           "Tab",  "Up",   "Left", "Right"};
    result.reset();
    bridge.sendKeys(keys, {"/w", "", {}}, [&](bool ok) { result = ok; });
    passDelays(8, gap);
    ASSERT_TRUE(queue.runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, true);
    std::vector<std::string> expected;
    for (const std::string& key : keys)
        expected.push_back("keys:[" + key + "]|/w|-");
    EXPECT_EQ(terminal->calls, expected);
    EXPECT_TRUE(textOnly->calls.empty());
    const auto messages = logMessages();
    // Indexes up to 4 are read next. Entry 0 is the request, 1 to 3 are the lookup of the
    // transcript, and 4 is the first key pressed, so the device is resolved before any key goes
    // out.
    ASSERT_GE(messages.size(), 5u);
    EXPECT_EQ(messages[0], "sendKeys: 2 Enter \u2192 cwd: /w, transcript: /t/session.jsonl");
    EXPECT_EQ(messages[4], "sendKeys: pressed 2 in fake pane");
    EXPECT_EQ(messages.back(), "sendKeys: pressed Right in fake pane");
}

TEST_F(TerminalBridgeTest, StepsMixKeysAndTextsInOrderAndStopAtTheFirstNobodyTakes) {
    terminal->takes = true;
    const auto gap = TerminalBridge::keyGap;
    std::optional<bool> result;
    // The pasted text ends in an escape character. The terminal is expected to get "mine" without
    // it, while the log shows the text as it was given, with the character written out as \x1b.
    bridge.sendSteps({TerminalStep::key("3"), TerminalStep::text("Solarized, please"), TerminalStep::key("1"),
                      TerminalStep::paste("mine\x1b"), TerminalStep::key("Down")},
                     {"/w", "", {}}, [&](bool ok) { result = ok; });
    // Texts and pastes keep the same gap as keys: five steps, four gaps.
    passDelays(4, gap);
    ASSERT_TRUE(queue.runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(terminal->calls,
              (std::vector<std::string>{"keys:[3]|/w|-", "send:Solarized, please|/w|-", "keys:[1]|/w|-",
                                        "paste:mine|/w|-", "keys:[Down]|/w|-"}));
    EXPECT_EQ(result, true);
    EXPECT_EQ(logMessages().front(),
              "sendKeys: 3 \"Solarized, please\" 1 paste:\"mine\\x1b\" Down \u2192 cwd: /w, transcript: ");

    // When the terminal goes away half-way, the rest is not sent anywhere else.
    terminal->calls.clear();
    result.reset();
    bridge.sendSteps({TerminalStep::key("2"), TerminalStep::key("Right"), TerminalStep::key("Enter")},
                     {"/w", "", {}}, [&](bool ok) { result = ok; });
    // The first key has been taken by now. The terminal then refuses Right, which is still
    // recorded as asked, and Enter is not tried at all.
    untilWaiting();
    terminal->takes = false;
    queue.advance(gap);
    ASSERT_TRUE(queue.runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(terminal->calls, (std::vector<std::string>{"keys:[2]|/w|-", "keys:[Right]|/w|-"}));
    EXPECT_EQ(result, false);
    EXPECT_EQ(logMessages().back(), "sendKeys: stopped before Right");

    // A key outside the vocabulary refuses the whole sequence before anything is sent.
    terminal->calls.clear();
    terminal->takes = true;
    EXPECT_EQ(
        outcome([&](auto done) {
            // The text in front would be acceptable on its own; nothing may be typed even so,
            // which shows that all steps are checked before the first is sent.
            bridge.sendSteps({TerminalStep::text("hello"), TerminalStep::key("C-c")}, {"/w", "", {}}, done);
        }),
        false);
    EXPECT_TRUE(terminal->calls.empty());
}

TEST_F(TerminalBridgeTest, KeysOutsideTheVocabularyRefuseTheWholeSequence) {
    terminal->takes = true;
    struct Case {
        std::vector<std::string> keys;
        std::string logged;
    };
    // Names have to match exactly, case included, and a digit key is a single digit: "12" is
    // refused although "1" and "2" as separate keys are fine. "-t", ";" and "kill-server" are
    // words tmux itself would read as an option, a command separator and a command.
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
        // The log is removed so that the two lines expected below are this case's own.
        std::filesystem::remove(home.path() / "kestrine.log");
        EXPECT_EQ(outcome([&](auto done) {
                      bridge.sendKeys(c.keys, {"/w", "", {}}, done);
                  }),
                  false)
            << c.logged;
        const auto messages = logMessages();
        // One line for the request and one for the refusal. The key with a line break is logged
        // with \n written out; a real break would split the message and raise the count.
        ASSERT_EQ(messages.size(), 2u) << c.logged;  // each on one line
        EXPECT_EQ(messages[1], c.logged);
    }
    EXPECT_TRUE(terminal->calls.empty());
    EXPECT_TRUE(textOnly->calls.empty()) << "nothing typed, nothing brought forward";
}

TEST_F(TerminalBridgeTest, TextOnlyTerminalsTypeDigitKeysAsTextAndNothingElse) {
    struct Case {
        std::vector<std::string> keys;
        std::vector<std::string> textOnlyCalls;  // what the text-only terminal was asked after the keys
    };
    // Digits are joined into one text and a single Enter at the end is left out: "1", "0", "Enter"
    // is sent as "10". An Enter further in, or any other named key, rules the sequence out as
    // text.
    const Case cases[] = {
        {{"2"}, {"send:2|/w|-"}},
        {{"3", "Enter"}, {"send:3|/w|-"}},
        {{"1", "0", "Enter"}, {"send:10|/w|-"}},
        // A sequence no terminal can take still brings a terminal forward for the user.
        {{"Enter"}, {"forward"}},
        {{"2", "Enter", "1"}, {"forward"}},
        {{"Down", "Enter"}, {"forward"}},
        {{"Escape"}, {"forward"}},
    };
    // terminal->takes keeps its initial false, so the direct terminal refuses the first key in
    // each case and the bridge moves on to the text-only one.
    textOnly->takes = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.front());
        terminal->calls.clear();
        textOnly->calls.clear();
        const auto taken = outcome([&](auto done) { bridge.sendKeys(c.keys, {"/w", "", {}}, done); });
        // Only cases answered by typing count as taken; those that end in "forward" are expected
        // to report false.
        EXPECT_EQ(taken, c.textOnlyCalls.front() != "forward");
        // The direct terminal was asked the first key; the text-only one was asked to press it too.
        EXPECT_EQ(terminal->calls.size(), 1u);
        // The attempt to press the key comes first in each case, before the digits are typed or a
        // window is brought forward.
        std::vector<std::string> expected = {"keys"};
        expected.insert(expected.end(), c.textOnlyCalls.begin(), c.textOnlyCalls.end());
        EXPECT_EQ(textOnly->calls, expected);
    }
    // Typed as digits, a sequence is over: no key follows.
    EXPECT_EQ(queue.delayedCount(), 0u);

    // A terminal that presses keys is never sent the digits as text.
    textOnly->calls.clear();
    terminal->calls.clear();
    // Now both terminals refuse, which shows the full order: the key to the direct terminal, the
    // key to the text-only one, the digit as text to the latter alone, and last a window brought
    // forward.
    textOnly->takes = false;
    EXPECT_EQ(outcome([&](auto done) { bridge.sendKeys({"2"}, {"/w", "", {}}, done); }), false);
    EXPECT_EQ(terminal->calls, std::vector<std::string>{"keys:[2]|/w|-"});
    EXPECT_EQ(textOnly->calls, (std::vector<std::string>{"keys", "send:2|/w|-", "forward"}));
}

TEST_F(TerminalBridgeTest, FocusAsksTheTerminalsInOrderAndBringsOneForwardWhenNoneFoundTheAgent) {
    // The two flags set which terminal finds the agent. The expected calls are those of the
    // text-only terminal, which stay empty when the direct one has already succeeded.
    struct Case {
        const char* name;
        bool direct, textOnly;
        std::vector<std::string> textOnlyCalls;
        bool found;
    };
    const Case cases[] = {
        {"the direct terminal focuses", true, false, {}, true},
        {"then the next", false, true, {"focus:/w"}, true},
        {"none finds the agent", false, false, {"focus:/w", "forward"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        terminal->takes = c.direct;
        textOnly->takes = c.textOnly;
        terminal->calls.clear();
        textOnly->calls.clear();
        EXPECT_EQ(outcome([&](auto done) { bridge.focusTerminalTab({"/w", "", {}}, done); }), c.found);
        // The direct terminal is asked exactly once in each case, whatever comes after it.
        EXPECT_EQ(terminal->calls, std::vector<std::string>{"focus:/w|-"});
        EXPECT_EQ(textOnly->calls, c.textOnlyCalls);
    }
}

TEST_F(TerminalBridgeTest, AHangingTerminalHoldsBackItsOwnSessionOnlyAndKeepsItsOrder) {
    auto blocking = std::make_shared<test::BlockingTerminal>("/a");
    TerminalBridge hanging{services({blocking})};
    // Declared after the bridge and so destroyed before it: if an ASSERT leaves the test early,
    // the held terminal is let go before the bridge is taken down.
    const test::BlockingTerminal::Release release{*blocking};
    std::vector<std::string> outcomes;  // in the order they reached the main queue
    // Makes a callback that notes its own label and result, so the vector shows which requests
    // ended and in which order.
    const auto record = [&](const std::string& what) {
        return [&outcomes, what](bool ok) { outcomes.push_back(what + (ok ? " taken" : " lost")); };
    };

    hanging.sendText("first", {"/a", "", {}, "A"}, record("A1"));
    // Makes sure the first text is already stuck in the terminal before more work is queued;
    // otherwise the answer for B might simply have run ahead of it.
    blocking->waitUntilBlocked();
    hanging.sendText("second", {"/a", "", {}, "A"}, record("A2"));
    hanging.sendText("answer", {"/b", "", {}, "B"}, record("B"));
    // B was sent last but has to finish first, as its session "B" does not wait for session "A".
    ASSERT_TRUE(queue.runUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, std::vector<std::string>{"B taken"});
    EXPECT_EQ(blocking->typed(), std::vector<std::string>{"answer@/b"})
        << "A's second waits behind its first";

    blocking->release();
    // The two texts for A now follow in the order they were sent, after B's entry.
    ASSERT_TRUE(queue.runUntil([&] { return outcomes.size() == 3; }));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"B taken", "A1 taken", "A2 taken"}));
    EXPECT_EQ(blocking->typed(), (std::vector<std::string>{"answer@/b", "first@/a", "second@/a"}));
}

TEST_F(TerminalBridgeTest, ABridgeThatGoesEndsTheDelaysItsWorkWaitsOutAndSendsNothingMore) {
    terminal->takes = true;
    // A bridge of the test's own, held by pointer so that it can be destroyed in the middle of its
    // work.
    auto going = std::make_unique<TerminalBridge>(services({terminal}));
    bool heard = false;
    going->sendTextTwoStep("1", "free text", {"/w", "", {}}, [&](bool) { heard = true; });
    untilWaiting();
    going.reset();  // returns: the wait for the second text ended
    // Goes well past the 1.5 seconds of the second text, so a timer that had outlived the bridge
    // would show up as another call.
    queue.advance(5s);
    EXPECT_EQ(terminal->calls, std::vector<std::string>{"send:1|/w|-"});
    // Work cut off in this way does not report an outcome, not even a failure, to a caller that
    // may be gone too.
    EXPECT_FALSE(heard);
}

}  // namespace
}  // namespace kestrine
