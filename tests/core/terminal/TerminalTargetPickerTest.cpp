#include <gtest/gtest.h>

#include "core/terminal/TerminalTargetPicker.h"

namespace kestrine {
namespace {

using Pass = TerminalTargetPicker::Pass;
using Candidate = TerminalTargetPicker::Candidate;

TEST(TerminalTargetPicker, PassesInOrder) {
    const std::vector<Candidate> panes = {
        {"/dev/pts/1", false, {"/home/u/proj"}},             // 0: the folder only, no agent
        {"/dev/pts/2", true, {"/home/u/other"}},             // 1: an agent elsewhere
        {"/dev/pts/3", true, {"/bin", "/home/u/proj/src"}},  // 2: an agent inside the folder
        {"/dev/pts/4", true, {"/home/u/proj"}},              // 3: another agent in the folder
    };
    struct Case {
        const char* name;
        std::vector<Candidate> candidates;
        std::optional<std::string> tty;
        std::string cwd;
        std::optional<std::size_t> index;
        Pass pass;
    };
    const Case cases[] = {
        {"exact device wins over everything", panes, "/dev/pts/1", "/home/u/proj", 0, Pass::exactDevice},
        {"unknown device falls through", panes, "/dev/pts/9", "/home/u/proj", 2, Pass::agentInFolder},
        {"no device: first agent in the folder", panes, std::nullopt, "/home/u/proj", 2, Pass::agentInFolder},
        {"empty device is no device", panes, "", "/home/u/proj/", 2, Pass::agentInFolder},
        {"no agent in the folder: any agent", panes, std::nullopt, "/srv", 1, Pass::anyAgent},
        {"no agent at all: the folder alone",
         {panes[0], {"/dev/pts/5", false, {"/tmp"}}},
         std::nullopt,
         "/home/u/proj",
         0,
         Pass::folderOnly},
        {"a folder that merely starts alike does not match",
         {{"/dev/pts/5", false, {"/home/u/project2"}}},
         std::nullopt,
         "/home/u/proj",
         std::nullopt,
         Pass::folderOnly},
        {"an empty folder matches nothing", {panes[0]}, std::nullopt, "", std::nullopt, Pass::folderOnly},
        {"nothing to choose from", {}, "/dev/pts/1", "/home/u/proj", std::nullopt, Pass::folderOnly},
    };
    for (const Case& c : cases) {
        const auto choice = TerminalTargetPicker::pick(c.candidates, c.tty, c.cwd);
        ASSERT_EQ(choice.has_value(), c.index.has_value()) << c.name;
        if (!choice)
            continue;
        EXPECT_EQ(choice->index, *c.index) << c.name;
        EXPECT_EQ(choice->pass, c.pass) << c.name;
    }
}

TEST(TerminalTargetPicker, RecognisesTheAgentByItsOwnName) {
    EXPECT_TRUE(TerminalTargetPicker::isAgent("claude", "node"));
    EXPECT_TRUE(TerminalTargetPicker::isAgent("node", "/usr/local/bin/claude"));
    EXPECT_FALSE(TerminalTargetPicker::isAgent("vim", "/home/u/claude-notes/vim"));
    EXPECT_FALSE(TerminalTargetPicker::isAgent("bash", ""));
}

}  // namespace
}  // namespace kestrine
