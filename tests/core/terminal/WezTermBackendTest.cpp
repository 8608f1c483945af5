/*
 * Checks which command lines the WezTerm backend runs, and when it refuses to run one, without a
 * real WezTerm. SetUp writes a shell script in place of the program; each run leaves numbered
 * files with its arguments, input and socket, and calls() reads them back in order. The process
 * list is shared between fixture and backend, so a test can change what runs on the agent's device
 * after the backend has been built. A file named exit in the temporary home sets the status the
 * script ends with.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/terminal/WezTermBackend.h"
#include "support/LogCapture.h"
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
        // A device that is not in the map has no processes; looking it up with find leaves the map
        // as it was.
        const auto found = onDevice.find(tty);
        return found == onDevice.end() ? std::vector<Process>{} : found->second;
    }
    std::optional<int> processAtOtherEnd(const Connection&) const override { return std::nullopt; }
    std::map<std::string, std::string> environmentOf(int) const override { return {}; }
};

// One call of the stand-in `wezterm`: its arguments, what it read on standard input and the socket
// it was pointed at.
struct Call {
    std::vector<std::string> args;
    std::string input;
    std::string socket;
    // Lets a test compare the whole list of calls at once, so a missing, extra or reordered call
    // fails as well as a wrong byte.
    bool operator==(const Call&) const = default;
};

// GoogleTest finds this through the namespace of Call, so it has to stay beside it. Control bytes
// come out in hex: a carriage return reads \xd in a failure message instead of moving the cursor.
void PrintTo(const Call& call, std::ostream* out) {
    for (const auto& arg : call.args) *out << arg << ' ';
    *out << "<<";
    // As unsigned char, the bytes of a UTF-8 character are 0x80 and above; as a signed char they
    // would be negative and pass for control bytes.
    for (unsigned char c : call.input) {
        if (c < 0x20) *out << "\\x" << std::hex << int(c) << std::dec;
        else *out << c;
    }
    *out << ">> socket=" << call.socket;
}

class WezTermBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(records_);
        // The script counts the .args files before it writes its own, so the first run is number
        // 0; runs must not overlap, or two could take one number. Arguments are stored one to a
        // line, so an argument holding a line feed would read back as two. The cat ends only when
        // its standard input is closed. The stream is a temporary and closes at the end of this
        // statement, before anything runs the script.
        std::ofstream(program_) << "#!/bin/sh\n"
                                   "dir='" + records_.string() + "'\n"
                                   "n=$(ls \"$dir\" | grep -c '\\.args$')\n"
                                   "printf '%s\\n' \"$@\" > \"$dir/$n.args\"\n"
                                   "printf '%s' \"$WEZTERM_UNIX_SOCKET\" > \"$dir/$n.socket\"\n"
                                   "cat > \"$dir/$n.input\"\n"
                                   "exit $(cat '" + (home_.path() / "exit").string() + "' 2>/dev/null || echo 0)\n";
        fs::permissions(program_, fs::perms::owner_all);
        // The shell waits in the background while process 200, the pid given to agent_ below, has
        // the foreground. The backend accepts typing in this state; the cases of the refusal test
        // each spoil one part of it.
        processes_->onDevice["/dev/pts/4"] = {{100, "zsh", "zsh", "/work/app", false},
                                             {200, "claude", "claude", "/work/app", true}};
        agent_.pid = 200;
        agent_.tty = "/dev/pts/4";
        agent_.weztermPane = "7";
    }

    std::vector<Call> calls() const {
        std::vector<Call> result;
        // Numbers run from 0 without gaps, so the first missing .args file ends the list.
        for (int n = 0;; ++n) {
            const fs::path args = records_ / (std::to_string(n) + ".args");
            if (!fs::exists(args)) return result;
            Call call;
            std::ifstream lines(args);
            for (std::string line; std::getline(lines, line);) call.args.push_back(line);
            call.input = read(records_ / (std::to_string(n) + ".input"));
            call.socket = read(records_ / (std::to_string(n) + ".socket"));
            result.push_back(call);
        }
    }
    static std::string read(const fs::path& path) {
        // Binary mode keeps carriage returns and escape bytes as they were sent. A missing file
        // reads as empty text.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A listening socket of this user, as WezTerm's own.
    std::string makeSocket() {
        const std::string path = (home_.path() / "wezterm.sock").string();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // The descriptor stays open until TearDown, so the socket exists for the whole test.
        sockets_.push_back(fd);
        return path;
    }
    void TearDown() override {
        for (int fd : sockets_) ::close(fd);
    }

    // Members are built in the order written here: the paths need home_, and backend_ needs
    // processes_ and program_. Moving one above what it uses would read an object not yet built.
    test::TempHome home_;
    test::LogCapture log_;
    fs::path records_ = home_.path() / "calls";
    fs::path program_ = home_.path() / "wezterm";
    std::shared_ptr<DeviceProcesses> processes_ = std::make_shared<DeviceProcesses>();
    WezTermBackend backend_{processes_, program_.string()};
    AgentIdentity agent_;
    std::vector<int> sockets_;
};

TEST_F(WezTermBackendTest, EachOperationReachesTheAgentsPaneWithItsBytesOnStandardInput) {
    const std::string socket = makeSocket();
    agent_.weztermSocket = socket;
    // Quotes, a command substitution, backquotes, a line feed and a two-byte character: a shell
    // between backend and program would alter some of them, so equal bytes show that none took
    // part.
    const std::string text = "it's \"$(rm -rf ~)\" `id`\nsecond line, ü";
    EXPECT_EQ(backend_.sendText(text, "/work/app", agent_), "WezTerm pane 7");
    EXPECT_EQ(backend_.sendText("", "/work/app", agent_), "WezTerm pane 7");
    EXPECT_EQ(backend_.paste("typed feedback", "/work/app", agent_), "WezTerm pane 7");
    EXPECT_EQ(backend_.sendKeys({"2"}, "/work/app", agent_), "WezTerm pane 7");
    EXPECT_EQ(backend_.sendKeys({"Down", "Right", "Enter"}, "/work/app", agent_), "WezTerm pane 7");
    EXPECT_EQ(backend_.focus("/work/app", agent_), "WezTerm pane 7");

    // The six operations make seven calls, because sendText pastes first and then presses Enter in
    // a call of its own. paste leaves out that Enter, and several keys travel together: Down,
    // Right and Enter become one input of two escape sequences and a carriage return.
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
    // change spoils one condition for the agent or its device; mayFocus tells whether showing the
    // pane still works then. With a shell in the foreground it does, since focusing types nothing.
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
        // The backend holds the same object, so its contents are saved and put back by value; a
        // new pointer in the fixture would not reach the backend.
        DeviceProcesses saved = *processes_;
        c.change(agent, *processes_, socket);
        EXPECT_EQ(backend_.sendText("yes", "/work/app", agent), std::nullopt) << c.name;
        EXPECT_EQ(backend_.paste("yes", "/work/app", agent), std::nullopt) << c.name;
        EXPECT_EQ(backend_.sendKeys({"1"}, "/work/app", agent), std::nullopt) << c.name;
        // Counted before focus, which makes a call of its own where it is allowed.
        EXPECT_EQ(calls().size(), 0u) << c.name;
        EXPECT_EQ(backend_.focus("/work/app", agent).has_value(), c.mayFocus) << c.name;
        // Starts the numbering at 0 again for the next case. The folder has to exist, as the
        // script does not create it.
        fs::remove_all(records_);
        fs::create_directories(records_);
        *processes_ = saved;
    }
    // One unknown key refuses the whole list: the valid "1" before it is not sent either.
    EXPECT_EQ(backend_.sendKeys({"1", "-X"}, "/work/app", agent_), std::nullopt);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(log_.contains("[WezTermBackend] refused to send keys: \"1 -X\""));
}

TEST_F(WezTermBackendTest, AFailingCommandLineIsNotReportedAsTaken) {
    // The script still records each call and then ends with status 1, so the backend has only the
    // exit status to go by.
    std::ofstream(home_.path() / "exit") << "1";
    EXPECT_EQ(backend_.sendText("yes", "/work/app", agent_), std::nullopt);
    EXPECT_EQ(backend_.sendKeys({"Enter"}, "/work/app", agent_), std::nullopt);
    EXPECT_EQ(backend_.focus("/work/app", agent_), std::nullopt);
    // Without a socket named, WezTerm finds its own; none is passed on.
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ(calls()[0].socket, "");
}

}  // namespace
}  // namespace kestrine
