// The kitty backend against a real kitty on a private X server: its window runs the stand-in agent,
// which records every byte that arrives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/terminal/KittyBackend.h"
#include "core/terminal/ProcProcessInspector.h"
#include "support/Eventually.h"
#include "support/FileContents.h"
#include "support/LogCapture.h"
#include "support/Xvfb.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;

using test::fileContents;

class KittyTerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kst-kitty-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        folder_ = root_ / "project";
        fs::create_directory(folder_);
        ASSERT_TRUE(xvfb_.start()) << "Xvfb could not start a display";
    }
    void TearDown() override {
        if (kitty_ > 0) {
            ::kill(kitty_, SIGTERM);
            ::waitpid(kitty_, nullptr, 0);
        }
        std::error_code error;
        fs::remove_all(root_, error);
    }

    // kitty with remote control on its own socket, running the stand-in agent in raw mode with
    // bracketed paste on, as Claude Code runs; gives the agent as its hook connection would describe it
    // (the process, which kitty must show in the window's foreground).
    AgentIdentity startAgent() {
        const fs::path transcript = folder_ / "session.jsonl";
        std::ofstream(transcript) << "{}\n";
        const std::string script =
            "printf '%s %s %s\\n' \"$KITTY_WINDOW_ID\" \"$KITTY_LISTEN_ON\" \"$(tty)\" > '" +
            (root_ / "where").string() + "'; exec '" + KESTRINE_FAKE_CLAUDE + "' '" + transcript.string() +
            "' '" + record().string() + "' raw";
        kitty_ = ::fork();
        if (kitty_ == 0) {
            ::setenv("DISPLAY", xvfb_.display().c_str(), 1);
            ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execlp("kitty", "kitty", "--config", "NONE", "-o", "allow_remote_control=socket-only", "-o",
                     "listen_on=unix:@kestrine-e2e-{kitty_pid}", "--directory", folder_.c_str(), "sh", "-c",
                     script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        AgentIdentity agent;
        EXPECT_TRUE(
            test::eventually([&] { return fs::exists(record()) && !fileContents(root_ / "where").empty(); },
                             std::chrono::seconds(30)))
            << "kitty did not start the agent";
        std::istringstream where(fileContents(root_ / "where"));
        std::string window, listenOn, tty;
        where >> window >> listenOn >> tty;
        agent.kittyWindowId = window;
        agent.kittyListenOn = listenOn;
        agent.tty = tty;
        // Raw mode is set once the stand-in has its terminal; until then a line break would be cooked.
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
    fs::path record() const { return root_ / "agent.record"; }

    test::LogCapture log_;
    test::Xvfb xvfb_;
    fs::path root_, folder_;
    pid_t kitty_ = -1;
    std::shared_ptr<ProcProcessInspector> processes_ = std::make_shared<ProcProcessInspector>();
};

TEST_F(KittyTerminalTest, TheAgentsWindowGetsTheTextOnceLiterallyItsLinesAsOnePasteAndKeysAsPresses) {
    const AgentIdentity agent = startAgent();
    ASSERT_TRUE(agent.kittyWindowId && agent.kittyListenOn && agent.tty);
    KittyBackend backend(processes_);
    const std::string answer = "it's \"$(id)\" `date` ünïcode\nand a second line";
    ASSERT_TRUE(backend.sendText(answer, folder_.string(), agent).has_value())
        << (log_.lines().empty() ? "" : log_.lines().back());
    ASSERT_TRUE(backend.sendKeys({"2"}, folder_.string(), agent).has_value());
    ASSERT_TRUE(backend.sendKeys({"Down", "Enter"}, folder_.string(), agent).has_value());
    EXPECT_TRUE(backend.focus(folder_.string(), agent).has_value());

    const std::string expected = "\x1b[200~" + answer + "\x1b[201~\r" + "2" + "\x1b[B\r";
    EXPECT_TRUE(test::eventually([&] { return fileContents(record()).size() >= expected.size(); }));
    EXPECT_EQ(fileContents(record()), expected);
}

}  // namespace
}  // namespace kestrine
