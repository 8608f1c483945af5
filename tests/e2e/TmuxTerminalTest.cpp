#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/cli/CommandLine.h"
#include "core/terminal/ProcProcessInspector.h"
#include "core/terminal/TerminalBridge.h"
#include "core/terminal/TmuxBackend.h"
#include "core/util/ProcessRunner.h"
#include "core/util/Text.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/fake/RecordingClipboard.h"
#include "platform/fake/RecordingScriptRunner.h"
#include "support/Eventually.h"
#include "support/HoldingProcess.h"
#include "support/ManualMainQueue.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> readLines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void setOrUnset(const char* name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// A private tmux server (its own socket in a temporary folder, no user configuration) whose panes run
// the stand-in agent, each in a folder of its own with its own transcript and record file.
class TmuxTerminalTest : public ::testing::Test {
protected:
    struct Agent {
        fs::path folder, transcript, record;
        std::string pane, tty;
    };

    void SetUp() override {
        char pattern[] = "/tmp/kst-XXXXXX";  // short: socket paths are limited to about 100 bytes
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        socketFolder_ = root_ / ("tmux-" + std::to_string(::getuid()));
        fs::create_directory(socketFolder_);
        fs::permissions(socketFolder_, fs::perms::owner_all);
        socket_ = (socketFolder_ / "e2e").string();
        // Neither the tmux we may be running in nor the user's own servers take part.
        savedTmux_ = environment("TMUX");
        savedTmpdir_ = environment("TMUX_TMPDIR");
        // The app may run without a UTF-8 locale (started as a service); so do the tmux servers here.
        savedLocale_ = environment("LC_ALL");
        ::setenv("LC_ALL", "C", 1);
        ::unsetenv("TMUX");
        ::setenv("TMUX_TMPDIR", root_.c_str(), 1);

        backend_ = std::make_shared<TmuxBackend>(std::vector<fs::path>{socketFolder_},
                                                 std::make_shared<ProcProcessInspector>());
        TerminalBridge::Services services;
        services.mainQueue = &queue_;
        services.clock = &queue_;
        services.clipboard = clipboard_;
        services.scripts = scripts_;
        services.workspace = std::make_shared<FakeWorkspace>();
        services.processes = std::make_shared<ProcProcessInspector>();
        services.terminals = {backend_};
        services.logFile = root_ / "kestrine.log";
        services.runInBackground = [](TerminalBridge::Task task) { task(); };
        TerminalBridge::install(std::move(services));
    }

    void TearDown() override {
        tmux({"kill-server"});
        setOrUnset("TMUX", savedTmux_);
        setOrUnset("TMUX_TMPDIR", savedTmpdir_);
        setOrUnset("LC_ALL", savedLocale_);
        std::error_code error;
        fs::remove_all(root_, error);
    }

    ProcessRunner::Result tmux(std::vector<std::string> args) {
        args.insert(args.begin(), {"tmux", "-u", "-f", "/dev/null", "-S", socket_});
        return ProcessRunner::run(args);
    }

    // Starts the stand-in agent in a new session (the first) or a new window, and waits until it holds
    // its transcript open (and, recording raw bytes, until its terminal modes are set).
    Agent startAgent(const std::string& name, bool raw = false) {
        Agent agent;
        agent.folder = root_ / ("project " + name);
        fs::create_directory(agent.folder);
        agent.transcript = agent.folder / "session.jsonl";
        std::ofstream(agent.transcript) << "{}\n";
        agent.record = root_ / (name + ".record");
        std::vector<std::string> args = started_
                                            ? std::vector<std::string>{"new-window", "-t", "agents"}
                                            : std::vector<std::string>{"new-session", "-d", "-s", "agents"};
        started_ = true;
        for (std::string arg : {"-P", "-F", "#{pane_id}\t#{pane_tty}", "-c"})
            args.push_back(arg);
        for (const fs::path& arg :
             {agent.folder, fs::path(KESTRINE_FAKE_CLAUDE), agent.transcript, agent.record}) {
            args.push_back(arg.string());
        }
        if (raw)
            args.push_back("raw");
        const ProcessRunner::Result result = tmux(args);
        EXPECT_TRUE(result.succeeded()) << "is tmux installed?";
        const std::string line = Text::trimWhitespaceAndNewlines(result.output);
        agent.pane = line.substr(0, line.find('\t'));
        agent.tty = line.substr(line.find('\t') + 1);
        ProcProcessInspector processes;
        EXPECT_TRUE(test::eventually([&] {
            const auto pid = processes.firstProcessHolding(agent.transcript.string());
            return pid && processes.terminalOf(*pid) == agent.tty;
        }));
        if (raw) {
            EXPECT_TRUE(test::eventually([&] {
                return tmux({"capture-pane", "-p", "-t", agent.pane}).output.find("ready") != std::string::npos;
            }));
        }
        return agent;
    }

    // Waits until the raw record holds as many bytes as `bytes`, then compares.
    bool arrivesRaw(const Agent& agent, const std::string& bytes) {
        auto read = [&] {
            std::ifstream in(agent.record, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        const bool enough = test::eventually([&] { return read().size() >= bytes.size(); });
        EXPECT_EQ(read(), bytes);
        return enough && read() == bytes;
    }

    bool arrives(const Agent& agent, const std::vector<std::string>& lines) {
        return test::eventually([&] { return readLines(agent.record).size() >= lines.size(); }) &&
               readLines(agent.record) == lines;
    }

    fs::path root_, socketFolder_;
    std::string socket_;
    std::optional<std::string> savedTmux_, savedTmpdir_, savedLocale_;
    bool started_ = false;
    test::ManualMainQueue queue_;
    std::shared_ptr<RecordingClipboard> clipboard_ = std::make_shared<RecordingClipboard>("user's clipboard");
    std::shared_ptr<RecordingScriptRunner> scripts_ = std::make_shared<RecordingScriptRunner>();
    std::shared_ptr<TmuxBackend> backend_;
};

TEST_F(TmuxTerminalTest, TextArrivesLiterallyAndOnce) {
    const Agent agent = startAgent("solo");
    const std::vector<std::string> texts = {
        "first line\nsecond line",
        "$(rm -rf /)",
        "`touch pwned` ; echo $HOME",
        "it's \"quoted\" \\n and \\back\\slashed",
        "trailing space ",
        "Enter",
        "caf\u00e9 \u2713 \u6f22\u5b57",
    };
    std::vector<std::string> expected;
    for (const std::string& text : texts) {
        ASSERT_TRUE(TerminalBridge::sendText(text, agent.folder.string(), agent.transcript.string())) << text;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            expected.push_back(line);
        ASSERT_TRUE(arrives(agent, expected)) << text;
    }
    EXPECT_FALSE(fs::exists(agent.folder / "pwned"));
    // tmux took the text: the clipboard was never touched, no script ran and our paste buffers are gone.
    EXPECT_TRUE(clipboard_->changes().empty());
    EXPECT_TRUE(scripts_->sources().empty());
    EXPECT_EQ(tmux({"list-buffers", "-F", "#{buffer_name}"}).output, "");

    bool typedIntoPane = false;
    for (const std::string& line : readLines(root_ / "kestrine.log")) {
        typedIntoPane =
            typedIntoPane || line.find("sendText: typed into tmux pane " + agent.pane) != std::string::npos;
    }
    EXPECT_TRUE(typedIntoPane);
}

TEST_F(TmuxTerminalTest, TwoStepSendArrivesInOrder) {
    const Agent agent = startAgent("solo");
    std::optional<bool> done;
    TerminalBridge::sendTextTwoStep("2", "free text answer", agent.folder.string(), agent.transcript.string(),
                                    [&](bool ok) { done = ok; });
    ASSERT_TRUE(arrives(agent, {"2"}));
    queue_.advance(1499ms);
    EXPECT_FALSE(done.has_value());
    queue_.advance(1ms);
    EXPECT_EQ(done, true);
    EXPECT_TRUE(arrives(agent, {"2", "free text answer"}));
}

TEST_F(TmuxTerminalTest, KeysArriveAsKeyPressesAndTextAsOnePaste) {
    const Agent agent = startAgent("raw", true);
    const std::string folder = agent.folder.string(), transcript = agent.transcript.string();

    // A digit and Enter are two key presses, never wrapped in the paste markers.
    ASSERT_TRUE(TerminalBridge::sendKeys({"2", "Enter"}, folder, transcript));
    ASSERT_TRUE(arrivesRaw(agent, "2\r"));
    ASSERT_TRUE(TerminalBridge::sendKeys({"Down", "Up", "Left", "Right", "Tab", "BTab", "Escape", "Space", "0", "9"},
                                         folder, transcript));
    std::string expected = "2\r\x1b[B\x1b[A\x1b[D\x1b[C\t\x1b[Z\x1b 09";
    ASSERT_TRUE(arrivesRaw(agent, expected));

    // Text is one bracketed paste, then Enter.
    ASSERT_TRUE(TerminalBridge::sendText("2", folder, transcript));
    expected += "\x1b[200~2\x1b[201~\r";
    ASSERT_TRUE(arrivesRaw(agent, expected));

    // Names outside the vocabulary (an option, a command separator, a tmux command, a key tmux knows but
    // we do not, literal text) refuse the whole sequence: nothing reaches the pane.
    for (const std::vector<std::string>& keys : std::vector<std::vector<std::string>>{
             {"-l"}, {"2", ";", "kill-server"}, {"kill-server"}, {"C-c"}, {"Enter", "hello"}, {"enter"}, {}}) {
        EXPECT_FALSE(TerminalBridge::sendKeys(keys, folder, transcript)) << keys.size();
        // The backend refuses them on its own too, whoever calls it.
        EXPECT_FALSE(backend_->sendKeys(keys, folder, agent.tty).has_value()) << keys.size();
    }
    // The refused sequences came before this marker, which is the only thing that arrives after them.
    ASSERT_TRUE(TerminalBridge::sendKeys({"7"}, folder, transcript));
    ASSERT_TRUE(arrivesRaw(agent, expected + "7"));
    EXPECT_EQ(tmux({"list-sessions", "-F", "#{session_name}"}).output, "agents\n");

    // Delayed keys go through the main queue.
    std::optional<bool> done;
    TerminalBridge::sendKeysAfter(700ms, {"1"}, folder, transcript, [&](bool ok) { done = ok; });
    queue_.advance(699ms);
    EXPECT_FALSE(done.has_value());
    queue_.advance(1ms);
    EXPECT_EQ(done, true);
    EXPECT_TRUE(arrivesRaw(agent, expected + "71"));

    bool logged = false;
    for (const std::string& line : readLines(root_ / "kestrine.log"))
        logged = logged || line.find("sendKeys: 2 Enter \u2192 cwd: " + folder) != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(TmuxTerminalTest, ChoosesThePaneByDeviceThenByFolder) {
    const Agent a = startAgent("a");
    const Agent b = startAgent("b");

    // The transcript's device wins over a folder that names the other pane.
    ASSERT_TRUE(TerminalBridge::sendText("to b by tty", a.folder.string(), b.transcript.string()));
    ASSERT_TRUE(arrives(b, {"to b by tty"}));

    // Without a transcript, the agent in the session's folder.
    ASSERT_TRUE(TerminalBridge::sendText("to a by folder", a.folder.string(), ""));
    ASSERT_TRUE(arrives(a, {"to a by folder"}));
    ASSERT_TRUE(TerminalBridge::sendText("to b by folder", b.folder.string(), ""));
    ASSERT_TRUE(arrives(b, {"to b by tty", "to b by folder"}));
    EXPECT_EQ(readLines(a.record), std::vector<std::string>{"to a by folder"});

    // Focusing selects the pane's window.
    std::optional<bool> found;
    TerminalBridge::focusTerminalTab(a.folder.string(), a.transcript.string(), [&](bool ok) { found = ok; });
    queue_.runPending();
    EXPECT_EQ(found, true);
    EXPECT_EQ(
        Text::trimWhitespaceAndNewlines(tmux({"display-message", "-p", "-t", "agents", "#{pane_id}"}).output),
        a.pane);
}

TEST_F(TmuxTerminalTest, AnAgentInAnotherTerminalIsNotGuessedAmongTmuxPanes) {
    const Agent inTmux = startAgent("tmux");
    // Another session of the agent runs on a terminal of its own, outside tmux, in the same folder.
    const fs::path transcript = inTmux.folder / "elsewhere.jsonl";
    std::ofstream(transcript) << "{}\n";
    test::HoldingProcess elsewhere(transcript, inTmux.folder, true);
    ProcProcessInspector processes;
    ASSERT_TRUE(test::eventually([&] { return processes.firstProcessHolding(transcript.string()).has_value(); }));

    EXPECT_FALSE(TerminalBridge::sendText("meant for the other terminal", inTmux.folder.string(), transcript.string()));
    EXPECT_FALSE(scripts_->sources().empty()) << "the terminals that can reach that device were tried";
    EXPECT_EQ(tmux({"list-buffers", "-F", "#{buffer_name}"}).output, "") << "nothing was loaded into tmux";
    EXPECT_TRUE(readLines(inTmux.record).empty());
}

TEST_F(TmuxTerminalTest, CommandLineTypesIntoTheAgentsPane) {
    const Agent agent = startAgent("cli");
    std::ostringstream out, err;
    EXPECT_EQ(CommandLine::run(
                  {"send-text", "--transcript", agent.transcript.string(), "--", "--from the command line"},
                  out, err),
              0)
        << err.str();
    EXPECT_TRUE(arrives(agent, {"--from the command line"}));
    EXPECT_EQ(CommandLine::run({"focus", "--transcript", agent.transcript.string()}, out, err), 0)
        << err.str();

    // Words it does not understand are refused before anything is typed.
    const std::vector<std::vector<std::string>> wrong = {{"send-text"},
                                                         {"send-text", "a", "b"},
                                                         {"send-text", "--then"},
                                                         {"send-text", "--bogus", "x"},
                                                         {"focus", "x"}};
    for (const auto& args : wrong) {
        err.str("");
        EXPECT_EQ(CommandLine::run(args, out, err), 2) << args.size();
        EXPECT_NE(err.str().find("usage: kestrine"), std::string::npos);
    }
    EXPECT_EQ(readLines(agent.record), std::vector<std::string>{"--from the command line"});
}

}  // namespace
}  // namespace kestrine
