/*
 * Runs the command line in process with string streams in place of the terminal, and checks exit
 * codes together with the text. The findings printer gets hand-made findings, so the state of the
 * machine does not decide the result.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/cli/CommandLine.h"
#include "app/cli/DoctorCommand.h"

namespace kestrine {
namespace {

TEST(CommandLine, VersionHelpAndUnknownWords) {
    std::ostringstream out, err;
    EXPECT_EQ(CommandLine::run({"--version"}, out, err), 0);
    EXPECT_EQ(out.str(), "Kestrine 1.9.12 (42)\n");

    // The stream keeps collecting across calls, so it is emptied before each call whose output is
    // checked on its own.
    out.str("");
    EXPECT_EQ(CommandLine::run({"--help"}, out, err), 0);
    EXPECT_NE(out.str().find("QT_QPA_PLATFORM=offscreen"), std::string::npos);
    for (const Command& command : CommandLine::commands()) {
        EXPECT_NE(out.str().find("kestrine " + command.usage), std::string::npos) << command.name;
    }

    out.str("");
    EXPECT_EQ(CommandLine::run({"frobnicate"}, out, err), 2);
    EXPECT_NE(err.str().find("unknown command 'frobnicate'"), std::string::npos);
    EXPECT_TRUE(out.str().empty());

    // With no words there is no exit code at all, which is different from 0.
    EXPECT_FALSE(CommandLine::run({}, out, err).has_value());
}

TEST(DoctorCommand, EachFindingOnALineTheFixUnderItAndAFailingStatusWhileAnythingNeedsFixing) {
    using Verdict = Doctor::Verdict;
    // One finding of each verdict: a single needsFix among the three is enough for status 1, and
    // the fix line appears under that finding alone.
    std::ostringstream out;
    EXPECT_EQ(printFindings({{"Hooks", Verdict::needsFix, "not installed", "kestrine hooks install"},
                             {"tmux", Verdict::ok, "answers reach agents in tmux panes", ""},
                             {"WezTerm", Verdict::info, "not installed", ""}},
                            out),
              1);
    EXPECT_EQ(out.str(),
              "FIX Hooks: not installed\n"
              "    fix: kestrine hooks install\n"
              "ok  tmux: answers reach agents in tmux panes\n"
              "--  WezTerm: not installed\n");
    std::ostringstream fine;
    EXPECT_EQ(printFindings({{"tmux", Verdict::ok, "fine", ""}}, fine), 0);
    std::ostringstream ignored, err;
    EXPECT_EQ(CommandLine::run({"doctor", "now"}, ignored, err), 2);
}

}  // namespace
}  // namespace kestrine
