#include <gtest/gtest.h>

#include "core/terminal/TerminalWindowFinder.h"
#include "support/DeviceProcesses.h"
#include "support/TableWindows.h"

namespace kestrine {
namespace {

using Window = WindowTree::Window;
using Purpose = TerminalTargetPicker::Purpose;

using test::TableWindows;

// A desktop under a reparenting window manager (each client window inside a frame that names no
// process), plus one top-level window put up without a window manager's help.
class TerminalWindowFinderTest : public ::testing::Test {
protected:
    TerminalWindowFinderTest() {
        windows_ = {
            // xterm B (process 50): frame 10, its client 11, the text area 12 (its WINDOWID).
            {10, {1, 0, false}},
            {11, {10, 50, true}},
            {12, {11, 0, false}},
            // kitty (process 60) with two tabs.
            {20, {1, 0, false}},
            {21, {20, 60, true}},
            // xterm A (process 70), where an IDE (process 72, window 41) was started from.
            {30, {1, 0, false}},
            {31, {30, 70, true}},
            {32, {31, 0, false}},
            {40, {1, 0, false}},
            {41, {40, 72, true}},
            // A client window that names no process.
            {50, {1, 0, false}},
            {51, {50, 0, true}},
            // Without a window manager: the top-level window itself (process 90), and its WINDOWID.
            {80, {1, 90, false}},
            {81, {80, 0, false}},
        };
        using P = ProcessInspector::Process;
        processes_.onDevice = {
            {"/dev/pts/4", {P{100, "bash", "bash", "", false}, P{200, "claude", "claude", "", true}}},
            {"/dev/pts/5", {P{61, "bash", "bash", "", false}, P{300, "claude", "claude", "", true}}},
            {"/dev/pts/6", {P{62, "bash", "bash", "", true}}},
            // The IDE runs in the foreground of xterm A's shell; the agent in the IDE's own terminal.
            {"/dev/pts/1", {P{71, "bash", "bash", "", false}, P{72, "ide", "ide", "", true}}},
            {"/dev/pts/7", {P{401, "bash", "bash", "", false}, P{400, "claude", "claude", "", true}}},
            {"/dev/pts/8", {P{500, "claude", "claude", "", true}}},
            {"/dev/pts/9", {P{600, "claude", "claude", "", true}}},
            {"/dev/pts/10", {P{701, "bash", "bash", "", false}, P{700, "claude", "claude", "", true}}},
        };
        processes_.parents = {
            {200, 100}, {100, 50},                                // xterm B
            {300, 61},  {61, 60},  {62, 60},                      // kitty's two tabs
            {400, 401}, {401, 73}, {73, 72}, {72, 71}, {71, 70},  // the IDE's terminal, from xterm A
            {500, 501},                                           // a terminal owning no window
            {700, 701}, {701, 90},                                // no window manager
        };
    }

    static AgentIdentity agent(int pid, const std::string& tty,
                               std::optional<std::string> windowId = std::nullopt) {
        AgentIdentity identity;
        identity.pid = pid;
        identity.tty = tty;
        identity.windowId = std::move(windowId);
        return identity;
    }

    TableWindows windows_;
    test::DeviceProcesses processes_;
};

// The window is the agent's only when its process is the agent's terminal: the process that started
// the session on the agent's device. A WINDOWID that names another window (inherited from where an IDE
// was started) is ignored; a window that names no process proves nothing.
TEST_F(TerminalWindowFinderTest, OnlyTheWindowOfTheAgentsOwnTerminalIsFound) {
    const struct Case {
        const char* name;
        AgentIdentity agent;
        Window window;  // where keys go (0: nothing is typed)
        Window client;  // what the window manager activates
        Window focus;   // what is brought to the front (0: nothing)
        const char* refusal;
    } cases[] = {
        {"its WINDOWID under a reparenting window manager", agent(200, "/dev/pts/4", "12"), 12, 11, 12, ""},
        {"found by its terminal's process", agent(200, "/dev/pts/4"), 11, 11, 11, ""},
        {"a WINDOWID of another program's window", agent(200, "/dev/pts/4", "41"), 11, 11, 11, ""},
        {"a WINDOWID of a window that is gone", agent(200, "/dev/pts/4", "999"), 11, 11, 11, ""},
        {"a terminal showing two tabs", agent(300, "/dev/pts/5", "21"), 0, 0, 21,
         "the agent's terminal (pid 60) shows several sessions"},
        {"WINDOWID inherited from the terminal an IDE was started from", agent(400, "/dev/pts/7", "32"), 0, 0,
         0, "no window of the agent's terminal (pid 73)"},
        {"an ancestor's window that is not its terminal's", agent(400, "/dev/pts/7"), 0, 0, 0,
         "no window of the agent's terminal (pid 73)"},
        {"a window that names no process", agent(500, "/dev/pts/8", "51"), 0, 0, 0,
         "no window of the agent's terminal (pid 501)"},
        {"a terminal process that is not known", agent(600, "/dev/pts/9"), 0, 0, 0,
         "the terminal of the agent (pid 600) is not known"},
        {"its WINDOWID without a window manager", agent(700, "/dev/pts/10", "81"), 81, 80, 81, ""},
    };
    for (const Case& c : cases) {
        const auto typing = TerminalWindowFinder::find(windows_, processes_, c.agent, Purpose::typing);
        EXPECT_EQ(typing.found ? typing.found->window : 0, c.window) << c.name;
        EXPECT_EQ(typing.found ? typing.found->client : 0, c.client) << c.name;
        EXPECT_NE(typing.refusal.find(c.refusal), std::string::npos) << c.name << ": " << typing.refusal;
        const auto focus = TerminalWindowFinder::find(windows_, processes_, c.agent, Purpose::focus);
        EXPECT_EQ(focus.found ? focus.found->window : 0, c.focus) << c.name;
    }
}

}  // namespace
}  // namespace kestrine
