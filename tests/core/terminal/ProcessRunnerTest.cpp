#include <gtest/gtest.h>

#include <cstdlib>

#include "core/util/ProcessRunner.h"

namespace kestrine {
namespace {

TEST(ProcessRunner, PassesArgumentsLiterallyAndCollectsOutput) {
    // Words a shell would expand or split arrive as they are.
    const std::vector<std::string> words = {
        "$(touch /tmp/kestrine-never)", "`id`", "a b", "it's", "\"q\"", "*", ""};
    std::vector<std::string> argv = {"printf", "[%s]"};
    argv.insert(argv.end(), words.begin(), words.end());
    const ProcessRunner::Result result = ProcessRunner::run(argv);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.output, "[$(touch /tmp/kestrine-never)][`id`][a b][it's][\"q\"][*][]");
}

TEST(ProcessRunner, FeedsStandardInputAndReportsTheExitCode) {
    // Bigger than any pipe buffer: writing and reading must overlap or both sides would wait forever.
    const std::string big(1 << 20, 'x');
    ProcessRunner::Result echoed = ProcessRunner::run({"cat"}, big + "\nend");
    EXPECT_TRUE(echoed.succeeded());
    EXPECT_EQ(echoed.output, big + "\nend");

    ProcessRunner::Result failed = ProcessRunner::run({"sh", "-c", "exit 3"});
    EXPECT_TRUE(failed.launched);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_FALSE(failed.succeeded());

    // A program that exits without reading its input does not take us down with SIGPIPE.
    ProcessRunner::Result ignoring = ProcessRunner::run({"true"}, big);
    EXPECT_TRUE(ignoring.succeeded());

    ProcessRunner::Result missing = ProcessRunner::run({"/nonexistent/kestrine-program"});
    EXPECT_FALSE(missing.launched);
    EXPECT_FALSE(ProcessRunner::run({}).launched);
}

TEST(ProcessRunner, VariablesGivenReplaceOursOfTheSameNameAndTheRestIsKept) {
    ::setenv("KESTRINE_TEST_KEPT", "kept", 1);
    ::setenv("KESTRINE_TEST_REPLACED", "ours", 1);
    ::setenv("KESTRINE_TEST_REPLACED_TOO_LONG", "untouched", 1);
    const ProcessRunner::Result result = ProcessRunner::run(
        {"sh", "-c",
         "printf '%s|%s|%s|%s' \"$KESTRINE_TEST_KEPT\" \"$KESTRINE_TEST_REPLACED\" "
         "\"$KESTRINE_TEST_REPLACED_TOO_LONG\" \"$(env | grep -c '^KESTRINE_TEST_REPLACED=')\""},
        std::nullopt, std::chrono::seconds(10), {{"KESTRINE_TEST_REPLACED", "theirs; $(not run)"}});
    EXPECT_EQ(result.output, "kept|theirs; $(not run)|untouched|1");
    ::unsetenv("KESTRINE_TEST_KEPT");
    ::unsetenv("KESTRINE_TEST_REPLACED");
    ::unsetenv("KESTRINE_TEST_REPLACED_TOO_LONG");
}

TEST(ProcessRunner, AProgramThatHangsIsKilledAtItsDeadline) {
    // `sleep` would outlive the test run by far; the runner gives up on it and reaps it.
    const ProcessRunner::Result hung =
        ProcessRunner::run({"sleep", "600"}, std::nullopt, std::chrono::milliseconds(50));
    EXPECT_TRUE(hung.launched);
    EXPECT_EQ(hung.exitCode, -1);
    EXPECT_FALSE(hung.succeeded());
}

}  // namespace
}  // namespace kestrine
