#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/terminal/KittyBackend.h"
#include "core/terminal/WezTermBackend.h"
#include "support/LogCapture.h"
#include "support/RecordingProgram.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;

// What runs on each terminal device.
class DeviceProcesses final : public ProcessInspector {
public:
    std::map<std::string, std::vector<Process>> onDevice;

    std::optional<int> firstProcessHolding(const std::string&) const override { return std::nullopt; }
    std::optional<std::string> terminalOf(int) const override { return std::nullopt; }
    std::vector<Process> processesOn(const std::string& tty) const override {
        const auto found = onDevice.find(tty);
        return found == onDevice.end() ? std::vector<Process>{} : found->second;
    }
    std::optional<int> processAtOtherEnd(const Connection&) const override { return std::nullopt; }
    std::map<std::string, std::string> environmentOf(int) const override { return {}; }
};

using Call = test::RecordingProgram::Call;

// The agent on /dev/pts/4 in the foreground above its shell, in /work/app.
class CommandLineTerminalTest : public ::testing::Test {
protected:
    CommandLineTerminalTest() {
        processes_->onDevice["/dev/pts/4"] = {{100, "zsh", "zsh", "/work/app", false},
                                             {200, "claude", "claude", "/work/app", true}};
        agent_.pid = 200;
        agent_.tty = "/dev/pts/4";
    }

    // A listening socket of this user, as the terminal's own.
    std::string makeSocket() {
        const std::string path = (home_.path() / ("terminal" + std::to_string(sockets_.size()) + ".sock")).string();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        sockets_.push_back(fd);
        return path;
    }
    // A listening abstract socket (no file), as kitty's `listen_on unix:@NAME`; gives its name.
    std::string makeAbstractSocket() {
        const std::string name = "kestrine-test-" + std::to_string(::getpid()) + "-" + std::to_string(sockets_.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address),
                         static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())), 0);
        EXPECT_EQ(::listen(fd, 4), 0);
        sockets_.push_back(fd);
        return name;
    }
    void TearDown() override {
        for (int fd : sockets_) ::close(fd);
    }

    test::TempHome home_;
    test::LogCapture log_;
    std::shared_ptr<DeviceProcesses> processes_ = std::make_shared<DeviceProcesses>();
    AgentIdentity agent_;
    std::vector<int> sockets_;
};

class WezTermBackendTest : public CommandLineTerminalTest {
protected:
    WezTermBackendTest() { agent_.weztermPane = "7"; }
    std::vector<Call> calls() const { return wezterm_.calls(); }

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

    const std::vector<std::string> paste = {"cli", "send-text", "--pane-id", "7"};
    const std::vector<std::string> keys = {"cli", "send-text", "--pane-id", "7", "--no-paste"};
    EXPECT_EQ(calls(), (std::vector<Call>{
                           {paste, text, socket},  // the text as one paste: its line feed submits nothing
                           {keys, "\r", socket},
                           {keys, "\r", socket},  // an empty text presses Enter alone
                           {paste, "typed feedback", socket},
                           {keys, "2", socket},
                           {keys, "\x1b[B\x1b[C\r", socket},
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
        {"no WezTerm pane named", [](AgentIdentity& a, DeviceProcesses&, const std::string&) { a.weztermPane.reset(); }, false},
        {"inside tmux", [](AgentIdentity& a, DeviceProcesses&, const std::string&) { a.tmuxPane = "%1"; }, false},
        {"device unknown", [](AgentIdentity& a, DeviceProcesses&, const std::string&) { a.tty.reset(); }, false},
        {"a shell in the foreground",
         [](AgentIdentity&, DeviceProcesses& p, const std::string&) { p.onDevice["/dev/pts/4"][1].foreground = false; }, true},
        {"a socket that is not a socket",
         [](AgentIdentity& a, DeviceProcesses&, const std::string& socket) { a.weztermSocket = socket + ".file"; }, false},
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
        EXPECT_EQ(calls().size(), 0u) << c.name;
        EXPECT_EQ(backend_.focus("/work/app", agent).has_value(), c.mayFocus) << c.name;
        wezterm_.forget();
        *processes_ = saved;
    }
    EXPECT_EQ(backend_.sendKeys({"1", "-X"}, "/work/app", agent_), std::nullopt);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(log_.contains("[WezTermBackend] refused to send keys: \"1 -X\""));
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
    }
    std::vector<Call> calls() const { return kitty_.calls(); }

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

    const std::vector<std::string> send = {"@", "--to", listenOn_, "send-text", "--match", "id:3", "--stdin"};
    EXPECT_EQ(calls(), (std::vector<Call>{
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

TEST_F(KittyBackendTest, WithoutItsKittyListeningOrExactlyReachableNothingIsSent) {
    struct Case {
        const char* name;
        std::function<void(AgentIdentity&)> change;
    };
    const std::vector<Case> cases = {
        {"no kitty window named", [](AgentIdentity& a) { a.kittyWindowId.reset(); }},
        {"its kitty does not listen", [](AgentIdentity& a) { a.kittyListenOn.reset(); }},
        {"inside tmux", [](AgentIdentity& a) { a.tmuxPane = "%2"; }},
        {"a socket file that is not a socket", [&](AgentIdentity& a) {
             std::ofstream(home_.path() / "plain") << "";
             a.kittyListenOn = "unix:" + (home_.path() / "plain").string();
         }},
        {"device unknown", [](AgentIdentity& a) { a.tty.reset(); }},
        {"an abstract socket nobody serves", [](AgentIdentity& a) { a.kittyListenOn = "unix:@kestrine-test-nobody"; }},
    };
    for (const Case& c : cases) {
        AgentIdentity agent = agent_;
        c.change(agent);
        EXPECT_EQ(backend_.sendText("yes", "/work/app", agent), std::nullopt) << c.name;
        EXPECT_EQ(backend_.sendKeys({"1"}, "/work/app", agent), std::nullopt) << c.name;
        EXPECT_EQ(backend_.focus("/work/app", agent), std::nullopt) << c.name;
        EXPECT_TRUE(calls().empty()) << c.name;
    }
    EXPECT_TRUE(log_.contains(std::string("[KittyBackend] kitty window 3 cannot be reached: its kitty does not listen; set ") +
                              KittyBackend::settingsNeeded));

    // Remote control switched off: kitty refuses, the log says what to set, nothing counts as typed.
    kitty_.exitWith(1);
    EXPECT_EQ(backend_.sendText("yes", "/work/app", agent_), std::nullopt);
    EXPECT_TRUE(log_.contains("[KittyBackend] kitty at " + listenOn_ + " refused \"send-text\""));
}

}  // namespace
}  // namespace kestrine
