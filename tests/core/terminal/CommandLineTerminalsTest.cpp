#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/terminal/KittyBackend.h"
#include "core/terminal/WezTermBackend.h"
#include "support/DeviceProcesses.h"
#include "support/LogCapture.h"
#include "support/RecordingProgram.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;

using test::DeviceProcesses;
using Call = test::RecordingProgram::Call;

// The agent on /dev/pts/4 in the foreground above its shell, in /work/app, in a terminal (process 50).
// Elsewhere, an IDE (process 72) runs in the foreground of another terminal's shell (process 71).
class CommandLineTerminalTest : public ::testing::Test {
protected:
    CommandLineTerminalTest() {
        processes_->onDevice["/dev/pts/4"] = {{100, "zsh", "zsh", "/work/app", false},
                                              {200, "claude", "claude", "/work/app", true}};
        processes_->onDevice["/dev/pts/1"] = {{71, "bash", "bash", "/home", false},
                                              {72, "ide", "ide", "/home", true}};
        processes_->parents = {{200, 100}, {100, 50}, {72, 71}, {71, 70}};
        agent_.pid = 200;
        agent_.tty = "/dev/pts/4";
    }

    // Has the agent run in the IDE's own terminal instead: its shell's parent is the IDE's terminal
    // process (73), started by the IDE, itself started from the shell of another terminal.
    static void startedFromAnIde(DeviceProcesses& processes) {
        processes.parents[100] = 73, processes.parents[73] = 72;
    }

    // A listening socket of this user, as the terminal's own.
    std::string makeSocket() {
        const std::string path =
            (home_.path() / ("terminal" + std::to_string(sockets_.size()) + ".sock")).string();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        sockets_.push_back(fd);
        return path;
    }
    // A listening abstract socket (no file), as kitty's `listen_on unix:@NAME`, that takes up to
    // `backlog` connections without accepting them; gives its name.
    std::string makeAbstractSocket(int backlog = SOMAXCONN) {
        const std::string name =
            "kestrine-test-" + std::to_string(::getpid()) + "-" + std::to_string(sockets_.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address),
                         static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())),
                  0);
        EXPECT_EQ(::listen(fd, backlog), 0);
        sockets_.push_back(fd);
        return name;
    }
    void TearDown() override {
        for (int fd : sockets_)
            ::close(fd);
    }

    test::TempHome home_;
    test::LogCapture log_;
    std::shared_ptr<DeviceProcesses> processes_ = std::make_shared<DeviceProcesses>();
    AgentIdentity agent_;
    std::vector<int> sockets_;
};

class WezTermBackendTest : public CommandLineTerminalTest {
protected:
    WezTermBackendTest() {
        agent_.weztermPane = "7";
        list({{3, "/dev/pts/9"}, {7, "/dev/pts/4"}});
    }
    std::vector<Call> calls() const { return wezterm_.calls(); }
    // What `wezterm cli list --format json` prints: panes with their devices (none: no tty_name).
    void list(const std::vector<std::pair<int, std::optional<std::string>>>& panes) const {
        nlohmann::json listing = nlohmann::json::array();
        for (const auto& [id, tty] : panes) {
            nlohmann::json pane = {{"window_id", 0}, {"tab_id", id}, {"pane_id", id}, {"title", "claude"}};
            if (tty)
                pane["tty_name"] = *tty;
            listing.push_back(pane);
        }
        wezterm_.answer("list", listing.dump(2));
    }

    test::RecordingProgram wezterm_{home_.path(), "wezterm", "WEZTERM_UNIX_SOCKET"};
    WezTermBackend backend_{processes_, wezterm_.path()};
};

TEST_F(WezTermBackendTest, EachOperationReachesTheAgentsPaneWithItsBytesOnStandardInput) {
    const std::string socket = makeSocket();
    agent_.weztermSocket = socket;
    const std::string text = "it's \"$(rm -rf ~)\" `id`\nsecond line, ü";
    EXPECT_EQ(backend_.sendText(text, "/work/app", agent_), "WezTerm pane 7");
    EXPECT_EQ(backend_.sendText("", "/work/app", agent_), "WezTerm pane 7");
    EXPECT_EQ(backend_.paste("typed feedback", "/work/app", agent_), "WezTerm pane 7");
    EXPECT_EQ(backend_.sendKeys({"2"}, "/work/app", agent_), "WezTerm pane 7");
    EXPECT_EQ(backend_.sendKeys({"Down", "Right", "Enter"}, "/work/app", agent_), "WezTerm pane 7");
    EXPECT_EQ(backend_.focus("/work/app", agent_), "WezTerm pane 7");

    // Each operation first sees that the pane is on the agent's device.
    const Call list = {{"cli", "list", "--format", "json"}, "", socket};
    const std::vector<std::string> paste = {"cli", "send-text", "--pane-id", "7"};
    const std::vector<std::string> keys = {"cli", "send-text", "--pane-id", "7", "--no-paste"};
    EXPECT_EQ(calls(), (std::vector<Call>{
                           list,
                           {paste, text, socket},  // the text as one paste: its line feed submits nothing
                           {keys, "\r", socket},
                           list,
                           {keys, "\r", socket},  // an empty text presses Enter alone
                           list,
                           {paste, "typed feedback", socket},
                           list,
                           {keys, "2", socket},
                           list,
                           {keys, "\x1b[B\x1b[C\r", socket},
                           list,
                           {{"cli", "activate-pane", "--pane-id", "7"}, "", socket},
                       }));
}

// Typing goes only to the pane the agent named, with the agent in the foreground there; a refusal
// sends nothing at all.
TEST_F(WezTermBackendTest, WhereTheAgentCannotBeReachedExactlyNothingIsSent) {
    struct Case {
        const char* name;
        std::function<void(AgentIdentity&, DeviceProcesses&, const std::string& socket)> change;
        bool mayFocus;
    };
    const std::vector<Case> cases = {
        {"no WezTerm pane named",
         [](AgentIdentity& a, DeviceProcesses&, const std::string&) { a.weztermPane.reset(); }, false},
        {"inside tmux", [](AgentIdentity& a, DeviceProcesses&, const std::string&) { a.tmuxPane = "%1"; },
         false},
        {"device unknown", [](AgentIdentity& a, DeviceProcesses&, const std::string&) { a.tty.reset(); },
         false},
        {"a shell in the foreground",
         [](AgentIdentity&, DeviceProcesses& p, const std::string&) {
             p.onDevice["/dev/pts/4"][1].foreground = false;
         },
         true},
        {"a socket that is not a socket",
         [](AgentIdentity& a, DeviceProcesses&, const std::string& socket) {
             a.weztermSocket = socket + ".file";
         },
         false},
        // WEZTERM_PANE inherited from the WezTerm an IDE was started from: that pane is on another device.
        {"a pane on another device",
         [](AgentIdentity& a, DeviceProcesses&, const std::string&) { a.weztermPane = "3"; }, false},
        {"a pane WezTerm does not list",
         [](AgentIdentity& a, DeviceProcesses&, const std::string&) { a.weztermPane = "8"; }, false},
    };
    const std::string socket = makeSocket();
    std::ofstream(socket + ".file") << "";
    for (const Case& c : cases) {
        AgentIdentity agent = agent_;
        DeviceProcesses saved = *processes_;
        c.change(agent, *processes_, socket);
        EXPECT_EQ(backend_.sendText("yes", "/work/app", agent), std::nullopt) << c.name;
        EXPECT_EQ(backend_.paste("yes", "/work/app", agent), std::nullopt) << c.name;
        EXPECT_EQ(backend_.sendKeys({"1"}, "/work/app", agent), std::nullopt) << c.name;
        for (const Call& call : calls())
            EXPECT_EQ(call.args.at(1), "list") << c.name;
        EXPECT_EQ(backend_.focus("/work/app", agent).has_value(), c.mayFocus) << c.name;
        wezterm_.forget();
        *processes_ = saved;
    }
    EXPECT_EQ(backend_.sendKeys({"1", "-X"}, "/work/app", agent_), std::nullopt);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(log_.contains("[WezTermBackend] refused to send keys: \"1 -X\""));
    EXPECT_TRUE(
        log_.contains("[WezTermBackend] pane 3 not used: it is on /dev/pts/9, the agent on /dev/pts/4"));

    // A WezTerm too old to list each pane's device cannot show the pane is the agent's.
    list({{7, std::nullopt}});
    EXPECT_EQ(backend_.sendText("yes", "/work/app", agent_), std::nullopt);
    EXPECT_TRUE(
        log_.contains("[WezTermBackend] pane 7 not used: WezTerm does not say which device it is on"));
}

TEST_F(WezTermBackendTest, AFailingCommandLineIsNotReportedAsTaken) {
    wezterm_.exitWith(1);
    EXPECT_EQ(backend_.sendText("yes", "/work/app", agent_), std::nullopt);
    EXPECT_EQ(backend_.sendKeys({"Enter"}, "/work/app", agent_), std::nullopt);
    EXPECT_EQ(backend_.focus("/work/app", agent_), std::nullopt);
    // Without a socket named, WezTerm finds its own; none is passed on.
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ(calls()[0].variable, "");
}

class KittyBackendTest : public CommandLineTerminalTest {
protected:
    KittyBackendTest() : listenOn_("unix:@" + makeAbstractSocket()) {
        agent_.kittyWindowId = "3";
        agent_.kittyListenOn = listenOn_;
        list({{3, {200}}, {4, {72}}});
    }
    std::vector<Call> calls() const { return kitty_.calls(); }
    std::vector<Call> callsBut(const std::string& command) const {
        std::vector<Call> others;
        for (const Call& call : calls())
            if (call.args.at(3) != command)
                others.push_back(call);
        return others;
    }
    // What `kitty @ ls` prints: windows (in one tab) with the processes in their foreground.
    void list(const std::vector<std::pair<int, std::vector<int>>>& windows) const {
        nlohmann::json inTab = nlohmann::json::array();
        for (const auto& [id, foreground] : windows) {
            nlohmann::json processes = nlohmann::json::array();
            for (int pid : foreground)
                processes.push_back({{"pid", pid}, {"cmdline", {"claude"}}, {"cwd", "/work/app"}});
            inTab.push_back(
                {{"id", id}, {"pid", 100}, {"cmdline", {"zsh"}}, {"foreground_processes", processes}});
        }
        nlohmann::json tab = {{"id", 1}, {"windows", inTab}};
        nlohmann::json osWindow = {{"id", 1}, {"tabs", nlohmann::json::array()}};
        osWindow["tabs"].push_back(tab);
        nlohmann::json listing = nlohmann::json::array();
        listing.push_back(osWindow);
        kitty_.answer("ls", listing.dump(2));
    }

    const std::string listenOn_;
    test::RecordingProgram kitty_{home_.path(), "kitty", "KITTY_LISTEN_ON"};
    KittyBackend backend_{processes_, kitty_.path()};
};

TEST_F(KittyBackendTest, EachOperationReachesTheAgentsWindowThroughItsKittysSocket) {
    EXPECT_EQ(backend_.sendText("one line $(id)", "/work/app", agent_), "kitty window 3");
    EXPECT_EQ(backend_.sendText("first\nsecond", "/work/app", agent_), "kitty window 3");
    EXPECT_EQ(backend_.paste("feedback\nmore", "/work/app", agent_), "kitty window 3");
    EXPECT_EQ(backend_.sendKeys({"Down", "Enter"}, "/work/app", agent_), "kitty window 3");
    EXPECT_EQ(backend_.focus("/work/app", agent_), "kitty window 3");
    const std::string socket = makeSocket();
    agent_.kittyListenOn = "unix:" + socket;
    EXPECT_EQ(backend_.sendKeys({"1"}, "/work/app", agent_), "kitty window 3");

    // Each operation first sees in kitty's listing that the window is the agent's.
    EXPECT_EQ(calls().front(), (Call{{"@", "--to", listenOn_, "ls"}, "", ""}));
    const std::vector<std::string> send = {"@", "--to", listenOn_, "send-text", "--match", "id:3", "--stdin"};
    EXPECT_EQ(callsBut("ls"),
              (std::vector<Call>{
                  {send, "one line $(id)", ""},
                  {send, "\r", ""},
                  // Line breaks inside a paste that the agent sees as one, submitted once.
                  {send, "\x1b[200~first\nsecond\x1b[201~", ""},
                  {send, "\r", ""},
                  {send, "\x1b[200~feedback\nmore\x1b[201~", ""},
                  {send, "\x1b[B\r", ""},
                  {{"@", "--to", listenOn_, "focus-window", "--match", "id:3"}, "", ""},
                  {{"@", "--to", "unix:" + socket, "send-text", "--match", "id:3", "--stdin"}, "1", ""},
              }));
}

// An abstract socket has no file and so no owner to check: a process of another user could serve the
// name the agent's kitty had. The kernel's word on who serves it decides.
TEST_F(KittyBackendTest, AnAbstractSocketServedByAnotherUserIsNotUsed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a process of another user needs root to start";
    const std::string name = "kestrine-test-stranger-" + std::to_string(::getpid());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t stranger = ::fork();
    if (stranger == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address),
                   static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) != 0 ||
            ::listen(fd, 4) != 0)
            ::_exit(11);
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(12);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    agent_.kittyListenOn = "unix:@" + name;
    EXPECT_EQ(backend_.sendText("secret answer", "/work/app", agent_), std::nullopt);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(log_.contains("[KittyBackend] not using unix:@" + name + ": not a socket of this user"));
    ::kill(stranger, SIGKILL);
    ::waitpid(stranger, nullptr, 0);
}

// Whose socket an abstract name is, is asked by connecting to it; a server that accepts nothing (its
// queue full) must not hold the bridge forever.
TEST_F(KittyBackendTest, AKittySocketThatAcceptsNothingIsNotWaitedOn) {
    const std::string name = makeAbstractSocket(0);
    const int server = sockets_.back();
    agent_.kittyListenOn = "unix:@" + name;
    auto sent = std::async(std::launch::async, [&] {
        std::optional<std::string> last;
        for (int attempt = 0; attempt < 3; ++attempt)
            last = backend_.sendText("yes", "/work/app", agent_);
        return last;
    });
    // A bound, not a delay. Should the bridge block, the queue is emptied so that it goes on, and the
    // test fails instead of hanging.
    if (sent.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ::fcntl(server, F_SETFL, O_NONBLOCK);
        while (sent.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            if (const int connection = ::accept(server, nullptr, nullptr); connection >= 0)
                ::close(connection);
        }
        FAIL() << "the bridge waited on a socket that accepts nothing";
    }
    EXPECT_EQ(sent.get(), std::nullopt);
    EXPECT_TRUE(log_.contains("[KittyBackend] not using unix:@" + name + ": not a socket of this user"));
}

TEST_F(KittyBackendTest, WithoutItsKittyListeningOrExactlyReachableNothingIsSent) {
    struct Case {
        const char* name;
        std::function<void(AgentIdentity&)> change;
    };
    const std::vector<Case> cases = {
        {"no kitty window named", [](AgentIdentity& a) { a.kittyWindowId.reset(); }},
        {"its kitty does not listen", [](AgentIdentity& a) { a.kittyListenOn.reset(); }},
        {"inside tmux", [](AgentIdentity& a) { a.tmuxPane = "%2"; }},
        {"a socket file that is not a socket",
         [&](AgentIdentity& a) {
             std::ofstream(home_.path() / "plain") << "";
             a.kittyListenOn = "unix:" + (home_.path() / "plain").string();
         }},
        {"device unknown", [](AgentIdentity& a) { a.tty.reset(); }},
        {"an abstract socket nobody serves",
         [](AgentIdentity& a) { a.kittyListenOn = "unix:@kestrine-test-nobody"; }},
    };
    for (const Case& c : cases) {
        AgentIdentity agent = agent_;
        c.change(agent);
        EXPECT_EQ(backend_.sendText("yes", "/work/app", agent), std::nullopt) << c.name;
        EXPECT_EQ(backend_.sendKeys({"1"}, "/work/app", agent), std::nullopt) << c.name;
        EXPECT_EQ(backend_.focus("/work/app", agent), std::nullopt) << c.name;
        EXPECT_TRUE(calls().empty()) << c.name;
    }
    EXPECT_TRUE(log_.contains(
        std::string("[KittyBackend] kitty window 3 cannot be reached: its kitty does not listen; set ") +
        KittyBackend::settingsNeeded));

    // Remote control switched off: kitty refuses, the log says what to set, nothing counts as typed.
    kitty_.exitWith(1);
    EXPECT_EQ(backend_.sendText("yes", "/work/app", agent_), std::nullopt);
    EXPECT_TRUE(log_.contains("[KittyBackend] kitty at " + listenOn_ + " refused \"ls\""));
}

// The window KITTY_WINDOW_ID names is the agent's only when kitty shows the agent, or a process on
// the agent's device that started it, in the window's foreground. An IDE started from a kitty window
// hands that window's identity to the agents it runs; the window then shows the IDE or a shell.
TEST_F(KittyBackendTest, OnlyAWindowWhoseForegroundHoldsTheAgentIsUsed) {
    using Windows = std::vector<std::pair<int, std::vector<int>>>;
    const auto wrapped = [](AgentIdentity&, DeviceProcesses& p) {
        p.onDevice["/dev/pts/4"].push_back({150, "npm", "npm", "/work/app", true});
        p.parents[200] = 150, p.parents[150] = 100;
    };
    const auto fromAnIde = [this](AgentIdentity&, DeviceProcesses& p) { startedFromAnIde(p); };
    const struct Case {
        const char* name;
        Windows windows;
        std::function<void(AgentIdentity&, DeviceProcesses&)> change;
        bool reached;
    } cases[] = {
        {"the agent in the foreground", {{3, {200}}}, {}, true},
        {"what started the agent in the foreground", {{3, {150}}}, wrapped, true},
        {"another program in the foreground", {{3, {900}}, {4, {200}}}, {}, false},
        {"the IDE that started the agent in the foreground", {{3, {72}}}, fromAnIde, false},
        {"the shell that started the IDE in the foreground", {{3, {71}}}, fromAnIde, false},
        {"a window kitty does not list", {{4, {200}}}, {}, false},
        {"the agent's process not known",
         {{3, {200}}},
         [](AgentIdentity& a, DeviceProcesses&) { a.pid = 0; },
         false},
    };
    for (const Case& c : cases) {
        AgentIdentity agent = agent_;
        const DeviceProcesses saved = *processes_;
        if (c.change)
            c.change(agent, *processes_);
        list(c.windows);
        const auto reached = c.reached ? std::optional<std::string>("kitty window 3") : std::nullopt;
        EXPECT_EQ(backend_.sendText("yes", "/work/app", agent), reached) << c.name;
        EXPECT_EQ(backend_.sendKeys({"1"}, "/work/app", agent), reached) << c.name;
        EXPECT_EQ(backend_.focus("/work/app", agent).has_value(), c.reached) << c.name;
        EXPECT_EQ(callsBut("ls").empty(), !c.reached) << c.name;
        kitty_.forget();
        *processes_ = saved;
    }
    EXPECT_TRUE(
        log_.contains("[KittyBackend] kitty window 3 not used: its foreground shows neither the agent nor "
                      "what started it on /dev/pts/4"));
    EXPECT_TRUE(log_.contains("[KittyBackend] kitty window 3 not used: kitty does not list it"));

    kitty_.answer("ls", "[{\"id\": 1, \"tabs\": [");
    EXPECT_EQ(backend_.sendText("yes", "/work/app", agent_), std::nullopt);
    EXPECT_TRUE(callsBut("ls").empty());
}

}  // namespace
}  // namespace kestrine
