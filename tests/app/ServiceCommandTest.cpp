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
        fs::permissions(program(), fs::perms::owner_all);
    }
    std::string program() const { return (folder_ / "systemctl").string(); }
    void answer(const std::string& kind, int status) const { std::ofstream(folder_ / kind) << status; }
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
    std::vector<std::pair<std::string, int>> answers;
    int code;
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

    EXPECT_EQ(runServiceCommand(systemctl.program(), GetParam().args, out, err), GetParam().code);
    EXPECT_EQ(systemctl.calls(), GetParam().calls);
    EXPECT_EQ(out.str(), GetParam().out);
    EXPECT_NE(err.str().find(GetParam().err), std::string::npos) << err.str();
}

const std::string enable = "--user enable --now kestrine.socket kestrine-ipv6.socket";
const std::string disable = "--user disable --now kestrine.socket kestrine-ipv6.socket";
const std::string isEnabled = "--user is-enabled --quiet kestrine.socket";
const std::string isActive = "--user is-active --quiet kestrine.socket";

INSTANTIATE_TEST_SUITE_P(
    Words, ServiceCommand,
    testing::Values(
        Case{"Enable",
             {"enable"},
             {},
             0,
             {enable},
             "Kestrine now starts on the first hook after each login (kestrine.socket).\n",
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
    EXPECT_EQ(runServiceCommand((home.path() / "no-systemctl").string(), {"enable"}, out, err), 1);
    EXPECT_NE(err.str().find("needs systemd"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace kestrine
