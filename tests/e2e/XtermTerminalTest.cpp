// The X11 backend against a real xterm on a private X server (no window manager: the window gets
// the keyboard through the input focus): its window runs the stand-in agent, which records every
// byte that arrives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/terminal/ProcProcessInspector.h"
#include "platform/linux/X11TerminalBackend.h"
#include "support/Eventually.h"
#include "support/FileContents.h"
#include "support/LogCapture.h"
#include "support/Xvfb.h"

// After the test framework: Xlib defines macros (None, Bool) that its names would collide with.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kestrine {
namespace {

namespace fs = std::filesystem;

using test::fileContents;

class XtermTerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kst-xterm-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        folder_ = root_ / "project";
        fs::create_directory(folder_);
        ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb could not start a display";
        savedDisplay_ =
            std::getenv("DISPLAY") ? std::optional<std::string>(std::getenv("DISPLAY")) : std::nullopt;
        ::setenv("DISPLAY", xvfb_->display().c_str(), 1);
    }
    // One X server for all the tests: libxdo keeps the atoms it looked up for the life of the
    // program, and they mean nothing on another server.
    static void SetUpTestSuite() {
        xvfb_ = new test::Xvfb;
        xvfb_->start();
    }
    static void TearDownTestSuite() {
        delete xvfb_;
        xvfb_ = nullptr;
    }
    void TearDown() override {
        for (const auto& [pid, master] : sessions_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            ::close(master);
        }
        if (xterm_ > 0) {
            ::kill(xterm_, SIGTERM);
            ::waitpid(xterm_, nullptr, 0);
        }
        if (savedDisplay_)
            ::setenv("DISPLAY", savedDisplay_->c_str(), 1);
        else
            ::unsetenv("DISPLAY");
        std::error_code error;
        fs::remove_all(root_, error);
    }

    // xterm running the stand-in agent in raw mode; gives the agent as its hook connection would
    // describe it (with the WINDOWID xterm gave it, or without, as terminals that set none).
    AgentIdentity startAgent(bool withWindowId) {
        const fs::path transcript = folder_ / "session.jsonl";
        std::ofstream(transcript) << "{}\n";
        const std::string script = "printf '%s %s\\n' \"$WINDOWID\" \"$(tty)\" > '" +
                                   (root_ / "where").string() + "'; exec '" + KESTRINE_FAKE_CLAUDE + "' '" +
                                   transcript.string() + "' '" + record().string() + "' raw";
        xterm_ = ::fork();
        if (xterm_ == 0) {
            ::setenv("LC_ALL", "C.UTF-8", 1);
            ::chdir(folder_.c_str());
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execlp("xterm", "xterm", "-u8", "-e", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        EXPECT_TRUE(
            test::eventually([&] { return fs::exists(record()) && !fileContents(root_ / "where").empty(); },
                             std::chrono::seconds(30)))
            << "xterm did not start the agent";
        std::istringstream where(fileContents(root_ / "where"));
        std::string windowId, tty;
        where >> windowId >> tty;
        AgentIdentity agent;
        agent.tty = tty;
        if (withWindowId)
            agent.windowId = windowId;
        EXPECT_TRUE(test::eventually([&] {
            for (const auto& process : processes_->processesOn(tty)) {
                if (process.foreground && process.name == "claude")
                    agent.pid = process.pid;
                if (process.foreground && process.name == "cat")
                    return agent.pid > 0;
            }
            return false;
        }));
        return agent;
    }
    // The stand-in agent on a terminal device of its own, started by this process (as a terminal, or an
    // IDE, starts its sessions); gives it as its hook connection would describe it. `n` names its files.
    AgentIdentity startOwnSession(int n) {
        const fs::path transcript = folder_ / ("session" + std::to_string(n) + ".jsonl");
        std::ofstream(transcript) << "{}\n";
        const fs::path record = root_ / ("agent" + std::to_string(n) + ".record");
        int master = -1;
        const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
        if (child == 0) {
            ::execl(KESTRINE_FAKE_CLAUDE, KESTRINE_FAKE_CLAUDE, transcript.c_str(), record.c_str(), "raw",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        char name[128] = {};
        EXPECT_EQ(::ptsname_r(master, name, sizeof name), 0);
        sessions_.push_back({child, master});
        AgentIdentity agent;
        agent.pid = child;
        agent.tty = name;
        EXPECT_TRUE(test::eventually([&] {
            for (const auto& process : processes_->processesOn(name))
                if (process.foreground && process.name == "cat")
                    return true;
            return false;
        }));
        return agent;
    }
    fs::path record() const { return root_ / "agent.record"; }
    std::string recorded(std::size_t atLeast) const {
        test::eventually([&] { return fileContents(record()).size() >= atLeast; });
        return fileContents(record());
    }

    test::LogCapture log_;
    static inline test::Xvfb* xvfb_ = nullptr;
    fs::path root_, folder_;
    pid_t xterm_ = -1;
    std::vector<std::pair<pid_t, int>> sessions_;  // started by startOwnSession(): process, terminal
    std::optional<std::string> savedDisplay_;
    std::shared_ptr<ProcProcessInspector> processes_ = std::make_shared<ProcProcessInspector>();
};

TEST_F(XtermTerminalTest, TheAgentsWindowGetsTheTextOnceLiterallyItsLineBreaksKeptInOneMessage) {
    const AgentIdentity agent = startAgent(true);
    ASSERT_TRUE(agent.windowId && agent.tty && agent.pid > 0);
    X11TerminalBackend backend(processes_);
    const std::string answer = "it's \"$(id)\" `date` ünï Ünï €\nsecond line";
    ASSERT_TRUE(backend.sendText(answer, folder_.string(), agent).has_value())
        << (log_.lines().empty() ? "" : log_.lines().back());
    ASSERT_TRUE(backend.sendKeys({"2"}, folder_.string(), agent).has_value());
    ASSERT_TRUE(backend.sendKeys({"Down", "Enter"}, folder_.string(), agent).has_value());
    EXPECT_TRUE(backend.focus(folder_.string(), agent).has_value());

    // A backslash and Enter for the line break: Claude Code keeps both lines in one message.
    const std::string expected =
        "it's \"$(id)\" `date` ünï Ünï €\\\rsecond line\r"
        "2"
        "\x1b[B\r";
    EXPECT_EQ(recorded(expected.size()), expected);
}

TEST_F(XtermTerminalTest, WithoutWindowIdTheWindowOfTheAgentsTerminalIsFoundByItsProcess) {
    const AgentIdentity agent = startAgent(false);
    ASSERT_FALSE(agent.windowId);
    X11TerminalBackend backend(processes_);
    ASSERT_TRUE(backend.sendKeys({"1"}, folder_.string(), agent).has_value())
        << (log_.lines().empty() ? "" : log_.lines().back());
    EXPECT_EQ(recorded(1), "1");

    // An agent that runs nowhere on this display reaches nothing, and nothing is typed.
    AgentIdentity elsewhere = agent;
    elsewhere.pid = ::getpid();
    elsewhere.windowId = "12345";
    EXPECT_EQ(backend.sendKeys({"2"}, folder_.string(), elsewhere), std::nullopt);
    EXPECT_EQ(fileContents(record()), "1");
}

// One process that shows two sessions in its window (as a terminal with two tabs): the window cannot
// tell which session has the keyboard, so nothing is typed there; bringing it to the front is fine.
TEST_F(XtermTerminalTest, ATerminalShowingSeveralSessionsIsNotTypedInto) {
    ::Display* display = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_NE(display, nullptr);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
    const long pid = ::getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(display, window);
    XSync(display, False);

    // Two agents, each on a terminal device of its own, both started by this process.
    const AgentIdentity agent = startOwnSession(0);
    startOwnSession(1);

    X11TerminalBackend backend(processes_);
    EXPECT_EQ(backend.sendKeys({"1"}, folder_.string(), agent), std::nullopt);
    EXPECT_EQ(backend.sendText("yes", folder_.string(), agent), std::nullopt);
    EXPECT_TRUE(log_.contains("[X11TerminalBackend] the agent's terminal (pid " + std::to_string(pid) +
                              ") shows several sessions: typing could reach another one; nothing typed"));
    EXPECT_EQ(backend.focus(folder_.string(), agent), "X11 window " + std::to_string(window));

    XCloseDisplay(display);
}

// A program started from xterm (an IDE) passes xterm's WINDOWID on to the agent it runs on a device
// of its own. That window belongs to xterm, not to the agent's terminal (here this process): keys
// there would reach xterm's own foreground program, so nothing is typed.
TEST_F(XtermTerminalTest, AnInheritedWindowIdReachesNothing) {
    const AgentIdentity outer = startAgent(true);
    ASSERT_TRUE(outer.windowId);
    AgentIdentity agent = startOwnSession(0);
    agent.windowId = outer.windowId;

    X11TerminalBackend backend(processes_);
    EXPECT_EQ(backend.sendText("yes", folder_.string(), agent), std::nullopt);
    EXPECT_EQ(backend.sendKeys({"1"}, folder_.string(), agent), std::nullopt);
    EXPECT_EQ(backend.focus(folder_.string(), agent), std::nullopt);
    EXPECT_TRUE(log_.contains("[X11TerminalBackend] WINDOWID " + *outer.windowId + " belongs to process " +
                              std::to_string(xterm_) + ", not to the agent's terminal (pid " +
                              std::to_string(::getpid()) + "); no window of the agent's terminal (pid " +
                              std::to_string(::getpid()) + ")"));
    // Its own agent still gets what is meant for it, and nothing else arrived.
    ASSERT_TRUE(backend.sendKeys({"2"}, folder_.string(), outer).has_value());
    EXPECT_EQ(recorded(1), "2");
}

// Under a reparenting window manager the window under the root is the manager's frame, which names
// no process; the terminal's own window inside it (the one with WM_STATE) does. The test plays the
// manager: it puts xterm's window into a frame of its own and marks it as a managed client.
TEST_F(XtermTerminalTest, InsideAWindowManagersFrameTheTerminalsOwnWindowIsUsed) {
    const AgentIdentity agent = startAgent(true);
    ASSERT_TRUE(agent.windowId);
    ::Display* display = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    Window client = std::stoul(*agent.windowId);
    for (int depth = 0; depth < 16; ++depth) {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        ASSERT_TRUE(XQueryTree(display, client, &rootReturn, &parent, &children, &count));
        if (children)
            XFree(children);
        if (parent == root)
            break;
        client = parent;
    }
    const Window frame = XCreateSimpleWindow(display, root, 0, 0, 640, 480, 0, 0, 0);
    XMapWindow(display, frame);
    // As a window manager does: should this connection end first, xterm's window goes back to the root.
    XAddToSaveSet(display, client);
    XReparentWindow(display, client, frame, 0, 0);
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const long state[2] = {1, 0};  // NormalState, no icon window
    XChangeProperty(display, client, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state), 2);
    XSync(display, False);

    X11TerminalBackend backend(processes_);
    ASSERT_TRUE(backend.sendText("framed", folder_.string(), agent).has_value())
        << (log_.lines().empty() ? "" : log_.lines().back());
    AgentIdentity withoutWindowId = agent;
    withoutWindowId.windowId.reset();
    EXPECT_EQ(backend.focus(folder_.string(), withoutWindowId), "X11 window " + std::to_string(client));
    EXPECT_EQ(recorded(7), "framed\r");
    XCloseDisplay(display);
}

}  // namespace
}  // namespace kestrine
