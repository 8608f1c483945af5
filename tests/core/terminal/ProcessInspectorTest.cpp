#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "core/terminal/LsofProcessInspector.h"
#include "core/terminal/ProcProcessInspector.h"
#include "support/HoldingProcess.h"
#include "support/Eventually.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;

struct Inspector {
    const char* name;
    std::shared_ptr<ProcessInspector> inspector;
};

std::vector<Inspector> inspectors() {
    std::vector<Inspector> list = {{"proc", std::make_shared<ProcProcessInspector>()}};
    if (::access("/usr/bin/lsof", X_OK) == 0)
        list.push_back({"lsof", std::make_shared<LsofProcessInspector>()});
    return list;
}

TEST(ProcessInspector, FindsTheProcessHoldingATranscriptAndItsTerminal) {
    test::TempHome home;
    const fs::path folder = home.path() / "my \"project\" it's";
    fs::create_directories(folder);
    const fs::path transcript = home.write("my \"project\" it's/it's a session.jsonl", "{}\n");
    const fs::path unheld = home.write("nobody.jsonl", "{}\n");

    test::HoldingProcess agent(transcript, folder, true);
    ASSERT_GT(agent.pid(), 0);
    ASSERT_FALSE(agent.tty().empty());

    for (const Inspector& each : inspectors()) {
        SCOPED_TRACE(each.name);
        const ProcessInspector& inspector = *each.inspector;
        ASSERT_TRUE(test::eventually([&] {
            for (const auto& process : inspector.processesOn(agent.tty())) {
                if (process.pid == agent.pid() && process.name == "sleep")
                    return true;
            }
            return false;
        }));
        EXPECT_EQ(inspector.firstProcessHolding(transcript.string()), agent.pid());
        EXPECT_EQ(inspector.terminalOf(agent.pid()), agent.tty());
        const auto processes = inspector.processesOn(agent.tty());
        ASSERT_EQ(processes.size(), 1u);
        EXPECT_EQ(processes[0].cwd, folder.string());
        EXPECT_NE(processes[0].command.find("sleep"), std::string::npos);
        EXPECT_TRUE(processes[0].foreground) << "the only process on its terminal is its foreground job";

        EXPECT_EQ(inspector.firstProcessHolding(unheld.string()), std::nullopt);
        EXPECT_EQ(inspector.firstProcessHolding((home.path() / "missing.jsonl").string()), std::nullopt);
        EXPECT_EQ(inspector.firstProcessHolding(""), std::nullopt);
        EXPECT_TRUE(inspector.processesOn("").empty());
    }
}

TEST(ProcessInspector, AProcessWithoutATerminalHasNone) {
    test::TempHome home;
    const fs::path transcript = home.write("detached.jsonl", "{}\n");
    test::HoldingProcess daemon(transcript, home.path(), false);
    ASSERT_GT(daemon.pid(), 0);

    for (const Inspector& each : inspectors()) {
        SCOPED_TRACE(each.name);
        ASSERT_TRUE(test::eventually(
            [&] { return each.inspector->firstProcessHolding(transcript.string()) == daemon.pid(); }));
        EXPECT_EQ(each.inspector->terminalOf(daemon.pid()), std::nullopt);
    }
}

}  // namespace
}  // namespace kestrine
