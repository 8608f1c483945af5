#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <netinet/in.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "app/cli/CommandLine.h"
#include "core/panel/PanelActions.h"
#include "core/prefs/AppDefaults.h"
#include "core/store/RequestStore.h"
#include "core/terminal/AgentIdentityReader.h"
#include "core/terminal/ProcProcessInspector.h"
#include "core/terminal/TerminalBridge.h"
#include "core/terminal/TmuxBackend.h"
#include "core/util/ProcessRunner.h"
#include "core/util/Text.h"
#include "server/HookServer.h"
#include "support/Eventually.h"
#include "support/HoldingProcess.h"
#include "support/ManualMainQueue.h"
#include "support/RecordingSoundPlayer.h"
#include "support/TempHome.h"
#include "support/TypingOnlyTerminal.h"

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

// A terminal after tmux that finds no agent; records the texts it was asked to type.
class NextTerminal final : public test::TypingOnlyTerminal {
public:
    std::vector<std::string> texts;

    std::string name() const override { return "next"; }
    std::optional<std::string> sendText(const std::string& text, const std::string&,
                                        const AgentIdentity&) override {
        texts.push_back(text);
        return std::nullopt;
    }
};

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
        services.processes = std::make_shared<ProcProcessInspector>();
        services.terminals = {backend_, next_};
        services.logFile = root_ / "kestrine.log";
        bridge_ = std::make_unique<TerminalBridge>(std::move(services));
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

    // Runs `command` in `folder` in a new session (the first) or a new window; gives the pane's id
    // and device.
    std::pair<std::string, std::string> startPane(const fs::path& folder,
                                                  const std::vector<std::string>& command) {
        std::vector<std::string> args = started_
                                            ? std::vector<std::string>{"new-window", "-t", "agents"}
                                            : std::vector<std::string>{"new-session", "-d", "-s", "agents"};
        started_ = true;
        for (std::string arg : {"-P", "-F", "#{pane_id}\t#{pane_tty}", "-c", folder.c_str()})
            args.push_back(arg);
        args.insert(args.end(), command.begin(), command.end());
        const ProcessRunner::Result result = tmux(args);
        EXPECT_TRUE(result.succeeded()) << "is tmux installed?";
        const std::string line = Text::trimWhitespaceAndNewlines(result.output);
        return {line.substr(0, line.find('\t')), line.substr(line.find('\t') + 1)};
    }

    // Starts the stand-in agent in a pane of its own, and waits until it holds its transcript open
    // (and, recording raw bytes, until its terminal modes are set). With `prefix`, the pane runs that
    // first and the agent after it.
    Agent startAgent(const std::string& name, bool raw = false, std::vector<std::string> prefix = {}) {
        Agent agent;
        agent.folder = root_ / ("project " + name);
        fs::create_directory(agent.folder);
        agent.transcript = agent.folder / "session.jsonl";
        std::ofstream(agent.transcript) << "{}\n";
        agent.record = root_ / (name + ".record");
        std::vector<std::string> command = std::move(prefix);
        for (const fs::path& arg : {fs::path(KESTRINE_FAKE_CLAUDE), agent.transcript, agent.record})
            command.push_back(arg.string());
        if (raw)
            command.push_back("raw");
        std::tie(agent.pane, agent.tty) = startPane(agent.folder, command);
        return waitUntilReady(std::move(agent), raw);
    }

    Agent waitUntilReady(Agent agent, bool raw) {
        ProcProcessInspector processes;
        EXPECT_TRUE(test::eventually([&] {
            const auto pid = processes.firstProcessHolding(agent.transcript.string());
            return pid && processes.terminalOf(*pid) == agent.tty;
        }));
        if (raw) {
            EXPECT_TRUE(test::eventually([&] {
                return tmux({"capture-pane", "-p", "-t", agent.pane}).output.find("ready") !=
                       std::string::npos;
            }));
        }
        return agent;
    }

    // The bridge works on threads of its own: runs the main queue, and each delay between its steps in
    // virtual time, until the outcome of `send` arrives.
    std::optional<bool> outcome(const std::function<void(AgentTerminal::Done)>& send) {
        std::optional<bool> result;
        send([&](bool ok) { result = ok; });
        while (queue_.runUntil([&] { return result.has_value() || queue_.delayedCount() > 0; }) && !result)
            queue_.advance(TerminalBridge::keyGap);
        return result;
    }
    bool sendText(const std::string& text, const TerminalTarget& place) {
        return outcome([&](auto done) { bridge_->sendText(text, place, done); }) == true;
    }
    bool sendKeys(const std::vector<std::string>& keys, const TerminalTarget& place) {
        return outcome([&](auto done) { bridge_->sendKeys(keys, place, done); }) == true;
    }

    // The agent as the panel names it when no hook connection told where it runs.
    static TerminalTarget target(const Agent& agent) {
        return {agent.folder.string(), agent.transcript.string(), std::nullopt};
    }
    static AgentIdentity onDevice(const std::string& tty) {
        AgentIdentity identity;
        identity.tty = tty;
        return identity;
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
    std::shared_ptr<TmuxBackend> backend_;
    // Stands for the terminals tried after tmux.
    std::shared_ptr<NextTerminal> next_ = std::make_shared<NextTerminal>();
    std::unique_ptr<TerminalBridge> bridge_;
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
        ASSERT_TRUE(sendText(text, target(agent))) << text;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            expected.push_back(line);
        ASSERT_TRUE(arrives(agent, expected)) << text;
    }
    EXPECT_FALSE(fs::exists(agent.folder / "pwned"));
    // tmux took the text: no other terminal was asked and our paste buffers are gone.
    EXPECT_TRUE(next_->texts.empty());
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
    bridge_->sendTextTwoStep("2", "free text answer", target(agent), [&](bool ok) { done = ok; });
    ASSERT_TRUE(arrives(agent, {"2"}));
    ASSERT_TRUE(queue_.runUntil([&] { return queue_.delayedCount() > 0; }));
    queue_.advance(1499ms);
    EXPECT_FALSE(done.has_value());
    queue_.advance(1ms);
    ASSERT_TRUE(queue_.runUntil([&] { return done.has_value(); }));
    EXPECT_EQ(done, true);
    EXPECT_TRUE(arrives(agent, {"2", "free text answer"}));
}

TEST_F(TmuxTerminalTest, KeysArriveAsKeyPressesAndTextAsOnePaste) {
    const Agent agent = startAgent("raw", true);
    const std::string folder = agent.folder.string();
    const TerminalTarget place = target(agent);

    // A digit and Enter are two key presses, never wrapped in the paste markers, one after the other.
    ASSERT_TRUE(sendKeys({"2", "Enter"}, place));
    ASSERT_TRUE(arrivesRaw(agent, "2\r"));
    ASSERT_TRUE(sendKeys({"Down", "Up", "Left", "Right", "Tab", "BTab", "Escape", "Space", "0", "9"}, place));
    std::string expected = "2\r\x1b[B\x1b[A\x1b[D\x1b[C\t\x1b[Z\x1b 09";
    ASSERT_TRUE(arrivesRaw(agent, expected));

    // Text is one bracketed paste, then Enter.
    ASSERT_TRUE(sendText("2", place));
    expected += "\x1b[200~2\x1b[201~\r";
    ASSERT_TRUE(arrivesRaw(agent, expected));

    // Names outside the vocabulary (an option, a command separator, a tmux command, a key tmux knows but
    // we do not, literal text) refuse the whole sequence: nothing reaches the pane.
    for (const std::vector<std::string>& keys :
         std::vector<std::vector<std::string>>{{"-l"},
                                               {"2", ";", "kill-server"},
                                               {"kill-server"},
                                               {"C-c"},
                                               {"Enter", "hello"},
                                               {"enter"},
                                               {}}) {
        EXPECT_FALSE(sendKeys(keys, place)) << keys.size();
        // The backend refuses them on its own too, whoever calls it.
        EXPECT_FALSE(backend_->sendKeys(keys, folder, onDevice(agent.tty)).has_value()) << keys.size();
    }
    // The refused sequences came before this marker, which is the only thing that arrives after them.
    ASSERT_TRUE(sendKeys({"7"}, place));
    ASSERT_TRUE(arrivesRaw(agent, expected + "7"));
    EXPECT_EQ(tmux({"list-sessions", "-F", "#{session_name}"}).output, "agents\n");

    // A key, then a text: the way a free-text answer goes into a question picker.
    EXPECT_EQ(outcome([&](auto done) {
                  bridge_->sendSteps({TerminalStep::key("4"), TerminalStep::text("my own"),
                                      TerminalStep::paste("idea"), TerminalStep::key("Down")},
                                     place, done);
              }),
              true);
    EXPECT_TRUE(arrivesRaw(agent, expected + "74\x1b[200~my own\x1b[201~\r\x1b[200~idea\x1b[201~\x1b[B"));

    bool logged = false;
    for (const std::string& line : readLines(root_ / "kestrine.log"))
        logged = logged || line.find("sendKeys: 2 Enter \u2192 cwd: " + folder) != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(TmuxTerminalTest, ChoosesThePaneByDeviceThenByFolder) {
    const Agent a = startAgent("a");
    const Agent b = startAgent("b");

    // The transcript's device wins over a folder that names the other pane.
    ASSERT_TRUE(sendText("to b by tty", {a.folder.string(), b.transcript.string(), {}}));
    ASSERT_TRUE(arrives(b, {"to b by tty"}));

    // Without a transcript, the agent in the session's folder.
    ASSERT_TRUE(sendText("to a by folder", {a.folder.string(), "", {}}));
    ASSERT_TRUE(arrives(a, {"to a by folder"}));
    ASSERT_TRUE(sendText("to b by folder", {b.folder.string(), "", {}}));
    ASSERT_TRUE(arrives(b, {"to b by tty", "to b by folder"}));
    EXPECT_EQ(readLines(a.record), std::vector<std::string>{"to a by folder"});

    // Focusing selects the pane's window.
    EXPECT_EQ(outcome([&](auto done) { bridge_->focusTerminalTab(target(a), done); }), true);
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
    ASSERT_TRUE(
        test::eventually([&] { return processes.firstProcessHolding(transcript.string()).has_value(); }));

    EXPECT_FALSE(sendText("meant for the other terminal", {inTmux.folder.string(), transcript.string(), {}}));
    EXPECT_EQ(next_->texts, std::vector<std::string>{"meant for the other terminal"})
        << "the terminals that can reach that device were tried";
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

TEST_F(TmuxTerminalTest, AShellInTheFolderOrAForgedPaneRecordNeverReceivesText) {
    // A plain program (standing in for a shell) in the project folder, and no agent there.
    const fs::path project = root_ / "project";
    fs::create_directory(project);
    const fs::path shellRecord = root_ / "shell.record";
    const auto [shellPane, shellTty] =
        startPane(project, {"sh", "-c", "exec cat >> \"$0\"", shellRecord.string()});
    EXPECT_FALSE(sendText("echo typed into a shell", {project.string(), "", {}}));

    // An agent whose folder name carries a line feed and a pane record naming the shell's pane, on
    // the agent's own device, in the project folder: a listing that printed folders would show a
    // pane that is the shell's and runs the agent in the project. The agent's pane waits for the
    // folder, which can only be named once its device is known.
    const fs::path go = root_ / "go";
    Agent forger;
    forger.transcript = root_ / "forger.jsonl";
    std::ofstream(forger.transcript) << "{}\n";
    forger.record = root_ / "forger.record";
    std::tie(forger.pane, forger.tty) = startPane(
        root_, {"sh", "-c", "while [ ! -s \"$0\" ]; do sleep 0.05; done; cd \"$(cat \"$0\")\" && exec \"$@\"",
                go.string(), KESTRINE_FAKE_CLAUDE, forger.transcript.string(), forger.record.string()});
    // (Its slashes make it a few nested folders; the path as a whole reads as the forged line.)
    forger.folder = root_.string() + "/x\n" + shellPane + "\t" + forger.tty + "\t@0\t" + project.string();
    fs::create_directories(forger.folder);
    std::ofstream(go) << forger.folder.string();
    forger = waitUntilReady(std::move(forger), false);

    EXPECT_FALSE(sendText("echo forged", {project.string(), "", {}}));
    // The forger is reached only as itself.
    ASSERT_TRUE(sendText("to the forger", target(forger)));
    EXPECT_TRUE(arrives(forger, {"to the forger"}));
    EXPECT_TRUE(readLines(shellRecord).empty());
}

TEST_F(TmuxTerminalTest, AnEmptyTextPressesEnterAndControlCharactersAreDropped) {
    const Agent agent = startAgent("raw", true);
    const TerminalTarget place = target(agent);
    ASSERT_TRUE(sendText("", place));
    ASSERT_TRUE(arrivesRaw(agent, "\r"));
    // An early end of the paste, a carriage return, a bell and a C1 control (CSI) would act as keys.
    ASSERT_TRUE(
        sendText("a\x1b[201~b\rc\x07\xc2\x9b"
                 "d\te\nf",
                 place));
    // tmux pastes a line feed as a carriage return, inside the paste markers.
    ASSERT_TRUE(arrivesRaw(agent, "\r\x1b[200~a[201~bcd\te\rf\x1b[201~\r"));

    bool logged = false;
    for (const std::string& line : readLines(root_ / "kestrine.log"))
        logged = logged || line.find("sendText: \"a[201~bcd\\te\\nf\"") != std::string::npos;
    EXPECT_TRUE(logged) << "the typed text is logged on one line";
}

TEST_F(TmuxTerminalTest, FocusShowsThePaneInTheAttachedClient) {
    const Agent agent = startAgent("focus");
    ASSERT_TRUE(tmux({"new-session", "-d", "-s", "elsewhere"}).succeeded());
    // A client attached to the other session, on a terminal of its own.
    int master = -1;
    const pid_t client = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (client == 0) {
        ::execlp("env", "env", "TERM=xterm", "tmux", "-u", "-S", socket_.c_str(), "attach", "-t", "elsewhere",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(client, 0);
    auto clientSession = [&] {
        return Text::trimWhitespaceAndNewlines(tmux({"list-clients", "-F", "#{client_session}"}).output);
    };
    EXPECT_TRUE(test::eventually([&] { return clientSession() == "elsewhere"; }));

    EXPECT_EQ(outcome([&](auto done) { bridge_->focusTerminalTab(target(agent), done); }), true);
    EXPECT_TRUE(test::eventually([&] { return clientSession() == "agents"; })) << clientSession();

    ::kill(client, SIGKILL);
    ::waitpid(client, nullptr, 0);
    ::close(master);
}

// The hook server as the app runs it, with each connection's agent identified from /proc.
class HookIdentityTest : public TmuxTerminalTest {
protected:
    static constexpr const char* token = "e2e-token";

    void SetUp() override {
        TmuxTerminalTest::SetUp();
        HookServer::Options options;
        options.port = 0;
        options.alsoIpv6Loopback = false;
        options.connection.token = token;
        options.connection.identify =
            [reader = std::make_shared<AgentIdentityReader>(std::make_shared<ProcProcessInspector>())](
                const ProcessInspector::Connection& connection) { return reader->identify(connection); };
        server_ = std::make_unique<HookServer>(store_, queue_, queue_, options);
        ASSERT_TRUE(server_->bind().ok());
        thread_ = std::thread([this] { server_->run(); });
    }
    void TearDown() override {
        server_->stop();
        thread_.join();
        TmuxTerminalTest::TearDown();
    }

    // A Notification hook of `session` in `folder`, with no transcript: only the connection can say
    // where the agent runs.
    std::string hookBody(const std::string& session, const fs::path& folder) const {
        return R"({"session_id":")" + session + R"(","cwd":")" + folder.string() +
               R"(","hook_event_name":"Notification","notification_type":"idle_prompt","message":"Done?"})";
    }
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(server_->port()) + "/hooks/notification";
    }
    // The pane posts the hook itself (curl, with the pane's environment and terminal), then runs the
    // stand-in agent.
    std::vector<std::string> postingFirst(const std::string& session, const fs::path& folder) const {
        return {"sh",
                "-c",
                "curl -s -o /dev/null -H \"X-Kestrine-Token: $0\" --data-binary \"$1\" \"$2\"; shift 2; exec "
                "\"$@\"",
                token,
                hookBody(session, folder),
                url()};
    }
    bool agentKnown(const std::string& session) {
        return test::eventually([&] {
            queue_.runPending();
            return store_.agentOf(session).has_value();
        });
    }

    test::TempHome home_;
    AppDefaults defaults_{home_.path() / "preferences.json"};
    test::RecordingSoundPlayer sounds_;
    RequestStore store_{queue_, queue_, defaults_, sounds_};
    std::unique_ptr<HookServer> server_;
    std::thread thread_;
};

TEST_F(HookIdentityTest, TheAnswerReachesTheAgentThatAskedAmongTwoInOneFolder) {
    const fs::path shared = root_ / "project shared";
    fs::create_directory(shared);
    Agent first = startAgent("first", false, postingFirst("first", shared));
    Agent second = startAgent("second", false, postingFirst("second", shared));
    ASSERT_TRUE(agentKnown("first"));
    ASSERT_TRUE(agentKnown("second"));

    const AgentIdentity identity = *store_.agentOf("second");
    EXPECT_EQ(identity.tmuxPane, second.pane);
    EXPECT_EQ(identity.tty, second.tty);
    EXPECT_EQ(identity.tmuxSocket, socket_);
    EXPECT_GT(identity.pid, 0);
    EXPECT_EQ(store_.agentOf("first")->tmuxPane, first.pane);

    // Both agents run in the same folder (their own folders only hold their transcripts), and the
    // notifications carry no transcript: by folder alone the two would tie.
    const auto entryOf = [&](const std::string& session) {
        for (const NotificationEntry& entry : store_.notifications())
            if (entry.sessionId == session)
                return entry;
        ADD_FAILURE() << "no notification of " << session;
        return NotificationEntry{};
    };
    PanelActions actions(store_, queue_, {}, *bridge_);
    EXPECT_FALSE(sendText("by folder alone", {shared.string(), "", std::nullopt}));
    actions.sendReply(entryOf("second"), "meant for the second");
    actions.sendReply(entryOf("first"), "meant for the first");
    EXPECT_TRUE(arrives(second, {"meant for the second"}));
    EXPECT_TRUE(arrives(first, {"meant for the first"}));
    EXPECT_EQ(readLines(second.record), std::vector<std::string>{"meant for the second"});
}

TEST_F(HookIdentityTest, APeerOutsideTmuxHasNoPaneAndAnotherUsersPeerIsNotTrusted) {
    const fs::path folder = root_ / "outside";
    fs::create_directory(folder);
    const ProcessRunner::Result posted = ProcessRunner::run(
        {"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-H",
         std::string("X-Kestrine-Token: ") + token, "--data-binary", hookBody("outside", folder), url()});
    EXPECT_EQ(posted.output, "200");
    ASSERT_TRUE(agentKnown("outside"));
    EXPECT_GT(store_.agentOf("outside")->pid, 0);
    EXPECT_FALSE(store_.agentOf("outside")->tmuxPane.has_value());

    if (::geteuid() != 0)
        GTEST_SKIP() << "a process of another user needs root to start";
    // The request is written by hand: after the change of user the child runs no other program.
    const std::string body = hookBody("stranger", folder);
    const std::string request =
        "POST /hooks/notification HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Kestrine-Token: " + std::string(token) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    const unsigned short port = server_->port();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(11);
        if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
            ::_exit(12);
        // Nothing after the fork allocates: another thread may have held the allocator's lock.
        char answer[32] = {};
        const ssize_t got = ::read(fd, answer, sizeof answer - 1);
        ::_exit(got > 0 && std::strncmp(answer, "HTTP/1.1 200", 12) == 0 ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the post as nobody ended with " << status;
    // The hook itself is served (it carried the token); only its agent is not taken at its word.
    ASSERT_TRUE(test::eventually([&] {
        queue_.runPending();
        return store_.notifications().size() == 2;
    }));
    EXPECT_FALSE(store_.agentOf("stranger").has_value());
}

}  // namespace
}  // namespace kestrine
