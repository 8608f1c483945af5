/*
 * Runs the doctor's examination against a described machine instead of the real one. The machine
 * carries callbacks for installed programs, the holder of the hook port, the server's answer and
 * the tmux servers, plus the path of a kitty.conf; the Claude settings are read from the temporary
 * home. Tests adjust a machine, call examine and pick findings by topic to check verdict, text and
 * suggested fix. The kitty.conf parser is also tested on its own, from plain strings.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <set>

#include "core/setup/Doctor.h"
#include "core/setup/HookInstaller.h"
#include "core/terminal/KittyBackend.h"
#include "support/AnotherUsersPort.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

using Verdict = Doctor::Verdict;

// Each test gets its own fixture and so its own home, which has to outlive the machines made from
// it because their kitty.conf lies inside.
class DoctorTest : public ::testing::Test {
protected:
    // One flag drives both halves of the port check: serving means that our user holds the port
    // and the server answers, otherwise nobody holds it. The callbacks capture by value, so the
    // machine can outlive the arguments. Each call rewrites the same kitty.conf, so a second
    // machine changes the file that the first one points to.
    Doctor::Machine machine(std::set<std::string> programs, bool serving, const std::string& kittyConf = "") {
        Doctor::Machine machine;
        machine.installed = [programs](const std::string& program) { return programs.count(program) > 0; };
        machine.portHolder = [serving] {
            PortHolder holder;
            holder.kind = serving ? PortHolder::Kind::ourUser : PortHolder::Kind::nobody;
            holder.port = 19485;
            return holder;
        };
        machine.serverAnswers = [serving] { return serving; };
        machine.tmuxServers = [] { return std::size_t{2}; };
        machine.kittyConfig = home_.write(".config/kitty/kitty.conf", kittyConf);
        return machine;
    }
    // A missing topic is recorded as a failure and an empty finding is returned, so the caller's
    // remaining checks still run.
    static Doctor::Finding about(const std::vector<Doctor::Finding>& findings, const std::string& topic) {
        for (const auto& finding : findings)
            if (finding.topic == topic)
                return finding;
        ADD_FAILURE() << "no finding about " << topic;
        return {};
    }

    test::TempHome home_;
};

TEST_F(DoctorTest, AFreshMachineIsToldWhatToStartInstallAndConfigure) {
    // The allow_remote_control line is commented out and must not count, so kitty is installed but
    // still needs a fix. WezTerm and tmux are not installed, which is information and not a fault.
    Doctor::Machine bare = machine({"kitty"}, false, "font_size 12\n# allow_remote_control yes\n");
    // Without a display the finding on other terminals is only informative; a Wayland session
    // turns it into advice with a fix.
    bare.waylandDisplay = "wayland-0";
    const auto findings = Doctor::examine(bare);
    EXPECT_EQ(about(findings, "Hook server").verdict, Verdict::needsFix);
    EXPECT_EQ(about(findings, "Hooks").fix, "kestrine hooks install");
    EXPECT_EQ(about(findings, "Permission mode").verdict, Verdict::ok);
    EXPECT_EQ(about(findings, "tmux"), (Doctor::Finding{"tmux", Verdict::info, "not installed", ""}));
    EXPECT_EQ(about(findings, "kitty").verdict, Verdict::needsFix);
    EXPECT_NE(about(findings, "kitty").fix.find(KittyBackend::settingsNeeded), std::string::npos);
    EXPECT_EQ(about(findings, "WezTerm").verdict, Verdict::info);
    EXPECT_EQ(about(findings, "Other terminals").fix, "run the agent inside tmux, kitty or WezTerm");
}

TEST_F(DoctorTest, AMachineSetUpForEveryTerminalNeedsNothing) {
    // The hooks finding comes from the settings in the temporary home, so they have to be
    // installed before examine runs.
    ASSERT_TRUE(HookInstaller::install().ok());
    Doctor::Machine ready = machine({"tmux", "kitty", "wezterm"}, true,
                                    "allow_remote_control socket-only\nlisten_on unix:@mykitty\n");
    for (const auto& finding : Doctor::examine(ready)) {
        if (finding.topic == "Other terminals") {
            EXPECT_EQ(finding.verdict, Verdict::info) << "no display here";
            continue;
        }
        EXPECT_EQ(finding.verdict, Verdict::ok) << finding.topic << ": " << finding.text;
    }
    EXPECT_EQ(about(Doctor::examine(ready), "tmux").text,
              "answers reach agents in tmux panes (2 servers running now)");
    // The copy differs only in having an X11 display, which is enough to lift the finding on other
    // terminals from info to ok.
    Doctor::Machine x11 = ready;
    x11.display = ":0";
    EXPECT_EQ(about(Doctor::examine(x11), "Other terminals").verdict, Verdict::ok);
}

TEST_F(DoctorTest, TheHookServerIsOnlyAskedWhenTheListenerIsTheUsersOwn) {
    const PortHolder other = test::anotherUsersPort("nobody", "127.0.0.1:19485");
    PortHolder unreadable;
    unreadable.kind = PortHolder::Kind::unknown;
    PortHolder ours;
    ours.kind = PortHolder::Kind::ourUser;
    // In the first two rows the server would answer correctly and the verdict is still needsFix:
    // an answer counts for nothing until the listener is known to belong to the user.
    const struct {
        const char* name;
        PortHolder holder;
        bool answers;
        Verdict verdict;
        const char* says;
    } cases[] = {
        {"another user's program, which answers like Kestrine", other, true, Verdict::needsFix,
         "Port 19485 is held by user nobody (a program listening on 127.0.0.1:19485)"},
        {"a table that cannot be read", unreadable, true, Verdict::needsFix, "cannot read /proc/net/tcp"},
        {"a program of ours that is not Kestrine", ours, false, Verdict::needsFix,
         "does not answer as Kestrine"},
        {"our Kestrine", ours, true, Verdict::ok, "Kestrine answers on 127.0.0.1:19485"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doctor::Machine m = machine({}, c.answers);
        int asked = 0;
        m.portHolder = [&] { return c.holder; };
        // Replaces the fixture's callback with one that counts its calls, so the test can see
        // whether the server was asked at all and not just what the finding says.
        m.serverAnswers = [&] {
            ++asked;
            return c.answers;
        };
        const Doctor::Finding finding = about(Doctor::examine(m), "Hook server");
        EXPECT_EQ(finding.verdict, c.verdict);
        EXPECT_NE(finding.text.find(c.says), std::string::npos) << finding.text;
        // Asked exactly once for our own listener, and not at all when the holder is another user
        // or unknown.
        EXPECT_EQ(asked, c.holder.kind == PortHolder::Kind::ourUser ? 1 : 0);
        if (c.holder.kind == PortHolder::Kind::otherUser)
            EXPECT_NE(finding.fix.find("hookPort"), std::string::npos) << finding.fix;
    }
}

TEST_F(DoctorTest, ThePermissionModeSaysWhichRequestsReachThePanelTheLocalSettingsWinning) {
    // A null pointer means that the file is not written. With "default" in the user file and
    // "auto" in the local one, the finding starts with "auto:"; a local file that is not JSON is
    // passed over, so "plan" from the user file holds.
    const struct {
        const char* user;
        const char* local;
        Verdict verdict;
        const char* starts;
    } cases[] = {
        {nullptr, nullptr, Verdict::ok, "default:"},
        {R"({"permissions":{"defaultMode":"acceptEdits"}})", nullptr, Verdict::ok, "acceptEdits:"},
        {R"({"permissions":{"defaultMode":"bypassPermissions"}})", nullptr, Verdict::needsFix,
         "bypassPermissions:"},
        {R"({"permissions":{"defaultMode":"default"}})", R"({"permissions":{"defaultMode":"auto"}})",
         Verdict::info, "auto:"},
        {R"({"permissions":{"defaultMode":"plan"}})", "not json", Verdict::ok, "plan:"},
    };
    for (const auto& c : cases) {
        // The rows share one home, so the settings of the row before are cleared first; otherwise
        // a null entry would still find an old file.
        std::filesystem::remove_all(home_.path() / ".claude");
        if (c.user)
            home_.write(".claude/settings.json", c.user);
        if (c.local)
            home_.write(".claude/settings.local.json", c.local);
        const Doctor::Finding mode = about(Doctor::examine(machine({}, true)), "Permission mode");
        EXPECT_EQ(mode.verdict, c.verdict) << c.starts;
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(mode.text.rfind(c.starts, 0), 0u) << mode.text;
    }
}

// A kitty.conf that is a FIFO (or any file that is not a regular one) is reported, never waited on:
// opening a FIFO for reading blocks until someone writes.
TEST_F(DoctorTest, AKittyConfThatIsNotARegularFileIsReportedWithoutWaitingForIt) {
    Doctor::Machine fifo = machine({"kitty"}, true);
    // The fixture has already written a regular kitty.conf at this path, and mkfifo fails if the
    // name exists.
    std::filesystem::remove(fifo.kittyConfig);
    ASSERT_EQ(::mkfifo(fifo.kittyConfig.c_str(), 0600), 0);
    // Needs a thread of its own: a deferred task would never become ready during the wait below
    // and would land in the failure branch.
    auto examined = std::async(std::launch::async, [&] { return Doctor::examine(fifo); });
    // A bound, not a delay: the answer comes at once. Should the doctor block, the writer's side is
    // opened and closed so that its read ends, and the test fails instead of hanging.
    if (examined.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // O_NONBLOCK keeps the test itself from hanging: opening a FIFO for writing this way fails
        // at once if nobody is reading, where a plain open would wait.
        const int writer = ::open(fifo.kittyConfig.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        // The task refers to the local machine, so it has to finish before FAIL returns from the
        // test.
        examined.wait();
        FAIL() << "the doctor waited on a FIFO kitty.conf";
    }
    const Doctor::Finding kitty = about(examined.get(), "kitty");
    EXPECT_EQ(kitty.verdict, Verdict::needsFix);
    EXPECT_NE(kitty.text.find(fifo.kittyConfig.string() + ": not a regular file"), std::string::npos)
        << kitty.text;
}

TEST(DoctorKittyConf, RemoteControlNeedsBothSwitchAndUnixSocketTheLastLineWinning) {
    // Both settings are needed, and the socket must be a unix one: tcp does not count. Blanks and
    // tabs before or between the words are accepted. In the row with yes, then a socket, then no,
    // the last allow_remote_control wins and the result is false.
    const struct {
        const char* conf;
        bool listens;
    } cases[] = {
        {"", false},
        {"allow_remote_control yes\n", false},
        {"listen_on unix:/tmp/kitty\n", false},
        {"allow_remote_control socket-only\nlisten_on unix:@kitty-{kitty_pid}\n", true},
        {"allow_remote_control yes\nlisten_on tcp:localhost:12345\n", false},
        {"  allow_remote_control   socket\n\tlisten_on unix:/run/user/1000/kitty\n", true},
        {"allow_remote_control yes\nlisten_on unix:/tmp/k\nallow_remote_control no\n", false},
        {"# allow_remote_control yes\nlisten_on unix:/tmp/k\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Doctor::kittyListens(c.conf), c.listens) << c.conf;
}

}  // namespace
}  // namespace kestrine
