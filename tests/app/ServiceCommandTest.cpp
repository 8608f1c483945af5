/*
 * Runs the service command against a shell script that plays systemctl inside a temporary home, so
 * no real unit is changed. The script appends its arguments to one file and takes its exit status
 * from others, which lets the tests fix the answers beforehand and compare the exact calls and
 * their order afterwards. A table of cases covers the words on the usual port. Separate tests
 * cover a missing systemctl and the drop-in files for another port.
 */
#include "app/cli/ServiceCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/FileContents.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;

// A systemctl that records each call as one line and answers "is-enabled", "is-active" and changes
// with the exit status the test gives each (0 unless told).
class FakeSystemctl {
public:
    // The script joins its arguments with spaces into one line, then picks the file that holds its
    // exit status. For "--user is-active --quiet kestrine.socket" that is the file is-active, and
    // without such a file the status is 0. What is not one of the two questions, such as enable,
    // restart or daemon-reload, shares the kind "change".
    explicit FakeSystemctl(const fs::path& folder) : folder_(folder) {
        std::ofstream(program()) << "#!/bin/sh\n"
                                    "dir='"
                                 << folder_.string()
                                 << "'\n"
                                    "printf '%s\\n' \"$*\" >> \"$dir/calls\"\n"
                                    "case \"$*\" in\n"
                                    "  *is-enabled*) kind=is-enabled ;;\n"
                                    "  *is-active*) kind=is-active ;;\n"
                                    "  *) kind=change ;;\n"
                                    "esac\n"
                                    "exit $(cat \"$dir/$kind\" 2>/dev/null || echo 0)\n";
        // A newly written file is not executable. The unnamed stream above is closed by the end of
        // its statement, so the script is complete by now.
        fs::permissions(program(), fs::perms::owner_all);
    }
    std::string program() const { return (folder_ / "systemctl").string(); }
    // The kind is the file name the script looks for: is-enabled, is-active or change. A second
    // answer for the same kind replaces the first.
    void answer(const std::string& kind, int status) const { std::ofstream(folder_ / kind) << status; }
    // Everything since the folder was made, oldest first; reading does not empty the record. The
    // file first appears with the first call, and cases that expect no calls count on its absence
    // reading as empty.
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::istringstream text(test::fileContents(folder_ / "calls"));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

private:
    fs::path folder_;
};

struct Case {
    const char* name;
    std::vector<std::string> args;
    // Kind and exit status for the fake systemctl; a kind that is left out answers 0.
    std::vector<std::pair<std::string, int>> answers;
    int code;
    // Compared whole and in order, so an extra call fails the case just as a missing one does.
    std::vector<std::string> calls;
    const char* out;  // the whole standard output
    const char* err;  // a part of standard error
};

class ServiceCommand : public testing::TestWithParam<Case> {};

TEST_P(ServiceCommand, RunsSystemctlForTheUserWithBothSocketUnits) {
    test::TempHome home;
    const FakeSystemctl systemctl(home.path());
    for (const auto& [kind, status] : GetParam().answers)
        systemctl.answer(kind, status);
    std::ostringstream out, err;

    // The units folder is passed in but not created beforehand, so its absence afterwards shows
    // that nothing was written there.
    EXPECT_EQ(runServiceCommand(systemctl.program(), GetParam().args, 19485, home.path() / "units", out, err),
              GetParam().code);
    EXPECT_FALSE(fs::exists(home.path() / "units")) << "the usual port needs no drop-in";
    EXPECT_EQ(systemctl.calls(), GetParam().calls);
    EXPECT_EQ(out.str(), GetParam().out);
    EXPECT_NE(err.str().find(GetParam().err), std::string::npos) << err.str();
}

// The expected lines as the script records them: the arguments alone, without the program's name.
const std::string enable = "--user enable --now kestrine.socket kestrine-ipv6.socket";
const std::string disable = "--user disable --now kestrine.socket kestrine-ipv6.socket";
const std::string isEnabled = "--user is-enabled --quiet kestrine.socket";
// Asked only once is-enabled has answered 0: the StatusDisabled case expects a single call.
const std::string isActive = "--user is-active --quiet kestrine.socket";

// Wrong words give 2 before systemctl is called at all, a failing systemctl gives 1, and a status
// report gives 0 even when the answer is "disabled". The function at the end makes each case's
// name part of the test's name.
INSTANTIATE_TEST_SUITE_P(
    Words, ServiceCommand,
    testing::Values(
        Case{"Enable",
             {"enable"},
             {},
             0,
             {enable},
             "Kestrine now starts on the first hook after each login (kestrine.socket, port 19485).\n",
             ""},
        // Without the package's units (an unpacked archive), systemctl fails and the user is told.
        Case{"EnableFails",
             {"enable"},
             {{"change", 1}},
             1,
             {enable},
             "",
             "systemctl --user enable --now kestrine.socket kestrine-ipv6.socket' failed (exit 1)"},
        Case{"Disable",
             {"disable"},
             {},
             0,
             {disable},
             "Kestrine no longer starts on a hook; while it is not running, hooks find the port closed.\n",
             ""},
        Case{"StatusListening",
             {"status"},
             {},
             0,
             {isEnabled, isActive},
             "enabled, listening on 127.0.0.1:19485\n",
             ""},
        Case{"StatusNotListening",
             {"status"},
             {{"is-active", 3}},
             0,
             {isEnabled, isActive},
             "enabled, not listening (see: systemctl --user status kestrine.socket)\n",
             ""},
        Case{"StatusDisabled", {"status"}, {{"is-enabled", 1}}, 0, {isEnabled}, "disabled\n", ""},
        Case{"NoWord", {}, {}, 2, {}, "", "usage: kestrine service enable|disable|status"},
        Case{"UnknownWord", {"start"}, {}, 2, {}, "", "usage: kestrine service enable|disable|status"},
        Case{"TwoWords", {"enable", "now"}, {}, 2, {}, "", "usage:"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(ServiceCommandWithoutSystemd, SaysWhatIsMissing) {
    test::TempHome home;
    std::ostringstream out, err;
    // Nothing was put at this path, so the program cannot be started at all, which is told apart
    // from a systemctl that runs and fails.
    EXPECT_EQ(runServiceCommand((home.path() / "no-systemctl").string(), {"enable"}, 19485,
                                home.path() / "units", out, err),
              1);
    EXPECT_NE(err.str().find("needs systemd"), std::string::npos) << err.str();
}

// On another port the units' addresses are replaced by drop-ins, which systemd reads again before the
// sockets move; back on the usual port the drop-ins go.
TEST(ServiceCommandOnAnotherPort, DropInsMoveBothSocketsAndGoAgainOnTheUsualPort) {
    test::TempHome home;
    const FakeSystemctl systemctl(home.path());
    const fs::path units = home.path() / "systemd" / "user";
    std::ostringstream out, err;

    ASSERT_EQ(runServiceCommand(systemctl.program(), {"enable"}, 20000, units, out, err), 0) << err.str();
    // The empty ListenStream= clears the addresses from the unit itself. Without it systemd would
    // add the new address to the old one and listen on both.
    EXPECT_EQ(test::fileContents(units / "kestrine.socket.d" / "hook-port.conf"),
              "# Written by `kestrine service enable` from Kestrine's \"hookPort\" preference.\n"
              "[Socket]\nListenStream=\nListenStream=127.0.0.1:20000\n");
    EXPECT_NE(test::fileContents(units / "kestrine-ipv6.socket.d" / "hook-port.conf")
                  .find("\nListenStream=\nListenStream=[::1]:20000\n"),
              std::string::npos);
    // The reload comes first so that the drop-ins are known. The restart is still needed after
    // enable --now, which leaves a socket that is already listening where it is.
    const std::vector<std::string> moved = {"--user daemon-reload", enable,
                                            "--user restart kestrine.socket kestrine-ipv6.socket"};
    EXPECT_EQ(systemctl.calls(), moved);
    EXPECT_NE(out.str().find("port 20000"), std::string::npos);

    // Enabled again on the same port: nothing to read again, nothing to move.
    ASSERT_EQ(runServiceCommand(systemctl.program(), {"enable"}, 20000, units, out, err), 0);
    // The record goes on growing: three calls from before and one more, the enable, make four.
    EXPECT_EQ(systemctl.calls().size(), moved.size() + 1);
    EXPECT_EQ(systemctl.calls().back(), enable);

    // The usual port needs no drop-in, so the folders themselves must be gone, and the sockets
    // restart once more to move back.
    ASSERT_EQ(runServiceCommand(systemctl.program(), {"enable"}, 19485, units, out, err), 0);
    EXPECT_FALSE(fs::exists(units / "kestrine.socket.d"));
    EXPECT_FALSE(fs::exists(units / "kestrine-ipv6.socket.d"));
    EXPECT_EQ(systemctl.calls().back(), "--user restart kestrine.socket kestrine-ipv6.socket");

    // A fresh stream, because out still holds the text of the three enable runs. The port shown
    // comes from the argument: the drop-ins are already gone, and the fake systemctl answers 0 to
    // both questions.
    std::ostringstream status;
    ASSERT_EQ(runServiceCommand(systemctl.program(), {"status"}, 20000, units, status, err), 0);
    EXPECT_EQ(status.str(), "enabled, listening on 127.0.0.1:20000\n");
}

}  // namespace
}  // namespace kestrine
