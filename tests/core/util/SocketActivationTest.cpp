#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/util/SocketActivation.h"

namespace kestrine {
namespace {

using Socket = SocketActivation::Socket;
constexpr long ourPid = 4242;

struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    std::vector<Socket> sockets;
    bool problem;  // whether the result explains what it ignored
};

class SocketActivationParse : public testing::TestWithParam<Case> {};

TEST_P(SocketActivationParse, HandsOverOnlyWhatWasMeantForThisProcess) {
    const auto& variables = GetParam().variables;
    const auto result = SocketActivation::parse(
        [&](const std::string& name) -> std::optional<std::string> {
            const auto found = variables.find(name);
            return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
        },
        ourPid);
    EXPECT_EQ(result.sockets, GetParam().sockets);
    EXPECT_EQ(!result.problem.empty(), GetParam().problem) << result.problem;
}

INSTANTIATE_TEST_SUITE_P(
    Variables, SocketActivationParse,
    testing::Values(
        Case{"StartedByHand", {}, {}, false},
        Case{"OneSocketWithoutNames", {{"LISTEN_PID", "4242"}, {"LISTEN_FDS", "1"}}, {{3, ""}}, false},
        Case{"TwoNamedSockets",
             {{"LISTEN_PID", "4242"}, {"LISTEN_FDS", "2"}, {"LISTEN_FDNAMES", "hooks:hooks6"}},
             {{3, "hooks"}, {4, "hooks6"}},
             false},
        Case{"EmptyNamesAreKept",
             {{"LISTEN_PID", "4242"}, {"LISTEN_FDS", "2"}, {"LISTEN_FDNAMES", ":hooks"}},
             {{3, ""}, {4, "hooks"}},
             false},
        // Variables a parent was started with, passed on to us: the sockets are not ours to take.
        Case{"AnotherProcessesSockets", {{"LISTEN_PID", "4241"}, {"LISTEN_FDS", "1"}}, {}, true},
        Case{"NoFds", {{"LISTEN_PID", "4242"}, {"LISTEN_FDS", "0"}}, {}, false},
        Case{"CountMissing", {{"LISTEN_PID", "4242"}}, {}, true},
        Case{"PidNotANumber", {{"LISTEN_PID", "42x"}, {"LISTEN_FDS", "1"}}, {}, true},
        Case{"PidWithSign", {{"LISTEN_PID", "+4242"}, {"LISTEN_FDS", "1"}}, {}, true},
        Case{"NegativeCount", {{"LISTEN_PID", "4242"}, {"LISTEN_FDS", "-1"}}, {}, true},
        Case{"CountWithTrailingText", {{"LISTEN_PID", "4242"}, {"LISTEN_FDS", "1 "}}, {}, true},
        Case{"CountBeyondAnyDescriptor", {{"LISTEN_PID", "4242"}, {"LISTEN_FDS", "2147483647"}}, {}, true},
        // The sockets are still ours; only their names do not fit.
        Case{"FewerNamesThanSockets",
             {{"LISTEN_PID", "4242"}, {"LISTEN_FDS", "2"}, {"LISTEN_FDNAMES", "hooks"}},
             {{3, ""}, {4, ""}},
             true}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The sockets are taken once: programs we start later must neither see the variables nor hold the
// descriptors open.
TEST(SocketActivationTake, RemovesTheVariablesSoNothingTakesTheSocketsTwice) {
    // Descriptor 3 stands in for the handed-over socket: whatever this process has there (a test
    // runner may leave one open), or else a pipe put there. It starts without close-on-exec.
    constexpr int fd = SocketActivation::firstDescriptor;
    const int savedFlags = ::fcntl(fd, F_GETFD);
    if (savedFlags == -1) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ASSERT_EQ(::dup2(ends[0], fd), fd);
        for (const int end : ends)
            if (end != fd)
                ::close(end);
    }
    ASSERT_EQ(::fcntl(fd, F_SETFD, 0), 0);
    ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
    ::setenv("LISTEN_FDS", "1", 1);
    ::setenv("LISTEN_FDNAMES", "hooks", 1);

    const auto first = SocketActivation::take();
    EXPECT_EQ(first.sockets, (std::vector<Socket>{{fd, "hooks"}}));
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "a program we start would inherit the socket";
    for (const char* name : {"LISTEN_PID", "LISTEN_FDS", "LISTEN_FDNAMES"})
        EXPECT_EQ(std::getenv(name), nullptr) << name;
    EXPECT_TRUE(SocketActivation::take().sockets.empty());

    if (savedFlags == -1)
        ::close(fd);
    else
        ::fcntl(fd, F_SETFD, savedFlags);
}

TEST(SocketActivationTake, VariablesForAnotherProcessAreRemovedToo) {
    ::setenv("LISTEN_PID", "1", 1);
    ::setenv("LISTEN_FDS", "1", 1);
    EXPECT_TRUE(SocketActivation::take().sockets.empty());
    EXPECT_EQ(std::getenv("LISTEN_PID"), nullptr);
    EXPECT_EQ(std::getenv("LISTEN_FDS"), nullptr);
}

}  // namespace
}  // namespace kestrine
