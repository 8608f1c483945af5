/*
 * Checks the process lookup against real Linux processes: children that hold a transcript open, a
 * forked TCP client, and literal text for the two parsers. The lookups by file and by terminal run
 * once for each inspector available on the machine, while the loopback and parsing cases use
 * ProcProcessInspector alone. A child started by a test is first waited for through the inspector
 * itself, and only then are its details compared. The tests share no state, since each makes its
 * own folder, children and sockets.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/terminal/LsofProcessInspector.h"
#include "core/terminal/ProcProcessInspector.h"
#include "support/Eventually.h"
#include "support/HoldingProcess.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;

// The name goes into SCOPED_TRACE, so a failure in a shared loop tells which implementation gave
// the wrong answer.
struct Inspector {
    const char* name;
    std::shared_ptr<ProcessInspector> inspector;
};

// The lsof variant joins only where its program can be executed. The proc variant is in the list
// regardless, so the loops over it never pass by checking nothing.
std::vector<Inspector> inspectors() {
    std::vector<Inspector> list = {{"proc", std::make_shared<ProcProcessInspector>()}};
    if (::access("/usr/bin/lsof", X_OK) == 0)
        list.push_back({"lsof", std::make_shared<LsofProcessInspector>()});
    return list;
}

TEST(ProcessInspector, FindsTheProcessHoldingATranscriptAndItsTerminal) {
    test::TempHome home;
    // Spaces and both kinds of quotes would trip a lookup that splits output at blanks or passes
    // the path through a shell unquoted.
    const fs::path folder = home.path() / "my \"project\" it's";
    fs::create_directories(folder);
    const fs::path transcript = home.write("my \"project\" it's/it's a session.jsonl", "{}\n");
    // Exists but is held by nobody, so an empty answer for it cannot be put down to a path that is
    // not there; that case is checked separately below.
    const fs::path unheld = home.write("nobody.jsonl", "{}\n");

    test::HoldingProcess agent(transcript, folder, true);
    ASSERT_GT(agent.pid(), 0);
    ASSERT_FALSE(agent.tty().empty());

    for (const Inspector& each : inspectors()) {
        SCOPED_TRACE(each.name);
        const ProcessInspector& inspector = *each.inspector;
        // Until a forked child has called exec it still bears the test program's name. Waiting for
        // the pid alone could therefore end too early and make the checks on name and command
        // below fail now and then.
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
        // Stops the test here on any other count, because processes[0] is read next.
        ASSERT_EQ(processes.size(), 1u);
        EXPECT_EQ(processes[0].cwd, folder.string());
        EXPECT_NE(processes[0].command.find("sleep"), std::string::npos);
        EXPECT_TRUE(processes[0].foreground) << "the only process on its terminal is its foreground job";

        EXPECT_EQ(inspector.firstProcessHolding(unheld.string()), std::nullopt);
        EXPECT_EQ(inspector.firstProcessHolding((home.path() / "missing.jsonl").string()), std::nullopt);
        // An empty path or device has to match nothing, not every process that lacks one.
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
        // Once the holder is found, the inspector is known to see this process, so the empty
        // terminal below means it has none and not that the pid was unknown.
        ASSERT_TRUE(test::eventually(
            [&] { return each.inspector->firstProcessHolding(transcript.string()) == daemon.pid(); }));
        EXPECT_EQ(each.inspector->terminalOf(daemon.pid()), std::nullopt);
    }
}

// A loopback connection from a child process, as this user or another, seen from our accepting end:
// the user is found for both; the process only for this user's child, never for ours nor a stranger's.
TEST(ProcessInspector, FindsWhoHoldsTheOtherEndOfALoopbackConnection) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which lets the kernel pick a free one at bind(). getsockname() then writes
    // the chosen port back into this address, and the child connects to it.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // Describes the connection from the accepting side: our port first, then the peer's, both
    // turned from network to host byte order.
    const auto endsOf = [](int accepted) {
        sockaddr_in local{}, peer{};
        socklen_t size = sizeof local;
        ::getsockname(accepted, reinterpret_cast<sockaddr*>(&local), &size);
        // getsockname() has written the length it used into size, so it is set anew before the
        // next call.
        size = sizeof peer;
        ::getpeername(accepted, reinterpret_cast<sockaddr*>(&peer), &size);
        return ProcessInspector::Connection{"127.0.0.1", ntohs(local.sin_port), "127.0.0.1",
                                            ntohs(peer.sin_port)};
    };
    const ProcProcessInspector inspector;

    constexpr uid_t nobody = 65534;
    for (const std::optional<uid_t> user : {std::optional<uid_t>(), std::optional<uid_t>(nobody)}) {
        SCOPED_TRACE(user ? "another user" : "this user");
        if (user && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] another user: becoming one needs root\n";
            continue;
        }
        // Keeps the child and its socket alive during the checks. The child blocks reading this
        // pipe until the parent closes the write end; it closes its own copy of that end first, or
        // the end of file would never come.
        int hold[2];
        ASSERT_EQ(::pipe(hold), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(hold[1]);
            // The user is changed last: after setuid() the child is no longer root and could not
            // change its groups any more.
            if (user && (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0))
                ::_exit(3);
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            char wait;
            // End of file makes read() return 0, which is not below 0, so a child let go by the
            // parent exits with 0. _exit() leaves out the exit handlers and buffered output copied
            // from the test process.
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::read(hold[0], &wait, 1) < 0)
                ::_exit(4);
            ::_exit(0);
        }
        ::close(hold[0]);
        const int accepted = ::accept(listener, nullptr, nullptr);
        ASSERT_GE(accepted, 0);
        const ProcessInspector::Connection connection = endsOf(accepted);
        EXPECT_EQ(ProcProcessInspector::userAtOtherEnd(connection), user.value_or(::getuid()));
        // The second round runs as root and still expects no process, so the answer depends on
        // whose process it is and not only on what may be read.
        EXPECT_EQ(inspector.processAtOtherEnd(connection), user ? std::nullopt : std::optional<int>(child));

        // With the ports swapped, the other end is the socket this process accepted.
        ProcessInspector::Connection reversed{"127.0.0.1", connection.peerPort, "127.0.0.1",
                                              connection.localPort};
        EXPECT_EQ(ProcProcessInspector::userAtOtherEnd(reversed), ::getuid())
            << "our own end, seen from the child";
        EXPECT_EQ(inspector.processAtOtherEnd(reversed), std::nullopt) << "this process is never the agent";
        ::close(hold[1]);
        ::waitpid(child, nullptr, 0);
        ::close(accepted);
        // The kernel takes the connection down in its own time, so the empty answer is waited for.
        EXPECT_TRUE(test::eventually([&] { return !ProcProcessInspector::userAtOtherEnd(connection); }))
            << "the peer has gone";
    }
    ::close(listener);
}

// A process names itself: its command name in stat may hold spaces, parentheses and digits.
TEST(ProcProcessInspector, ReadsStatFieldsAfterTheLastParenthesis) {
    struct Case {
        std::string line;
        std::optional<ProcProcessInspector::StatFields> fields;
    };
    using F = ProcProcessInspector::StatFields;
    // After the name come state, parent, group, session, terminal and foreground group. F lists
    // parent, terminal, group, foreground group, so "S 700 812 700 34817 900" becomes {700, 34817,
    // 812, 900}. In the third row, reading from the first ')' would give {1, 4, 2, 5}.
    const Case cases[] = {
        {"812 (claude) S 700 812 700 34816 812 4194560 1 0", F{700, 34816, 812, 812}},
        {"812 ((a) b) c) S 700 812 700 34817 900 0", F{700, 34817, 812, 900}},
        {"812 (x) S 1 2 3 4 5) R 9 9 9 9 9 0", F{9, 9, 9, 9}},  // the last ')' wins
        {"812 (bash) S 700 812 700 0 -1 4194560", F{700, 0, 812, -1}},
        {"812 (bash) S 700 812", std::nullopt},  // cut short
        {"812 (bash) S 700 x 700 0 1", std::nullopt},
        {"812 bash S 700 812 700 0 1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto fields = ProcProcessInspector::parseStat(c.line);
        // Both sides agree from here on, so one check of fields covers the two dereferences below.
        ASSERT_EQ(fields.has_value(), c.fields.has_value()) << c.line;
        if (!fields)
            continue;
        EXPECT_EQ(fields->parent, c.fields->parent) << c.line;
        EXPECT_EQ(fields->ttyNr, c.fields->ttyNr) << c.line;
        EXPECT_EQ(fields->processGroup, c.fields->processGroup) << c.line;
        EXPECT_EQ(fields->foregroundGroup, c.fields->foregroundGroup) << c.line;
    }
}

TEST(ProcProcessInspector, SplitsAnEnvironmentAtNulsAndTheFirstEquals) {
    using namespace std::string_literals;
    using Environment = std::map<std::string, std::string>;
    // The s suffix keeps the NULs inside each block; a plain literal would be cut at the first one
    // when turned into a string.
    const std::pair<std::string, Environment> cases[] = {
        {"TERM_PROGRAM=kitty\0TMUX=/tmp/t,1,0\0"s, {{"TERM_PROGRAM", "kitty"}, {"TMUX", "/tmp/t,1,0"}}},
        {"A=b=c\0"s, {{"A", "b=c"}}},
        {"A=\0"s, {{"A", ""}}},
        {"A=1\0A=2\0"s, {{"A", "1"}}},           // as getenv() finds it
        {"=x\0NOEQUALS\0\0B=2"s, {{"B", "2"}}},  // no name, no '=', empty, no final NUL
        {""s, {}},
    };
    for (const auto& [block, environment] : cases)
        EXPECT_EQ(ProcProcessInspector::parseEnvironment(block), environment) << block;
}

}  // namespace
}  // namespace kestrine
