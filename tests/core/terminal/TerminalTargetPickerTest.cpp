/*
 * Checks how a terminal is chosen for an agent session from a list of candidates, either to type
 * into it or to bring it to the front. One table drives the picker with a device, a folder and a
 * purpose, and compares the chosen index, the pass that found it and whether a refusal was given.
 * The other tests cover the two judgements beneath such a choice: whether two folder paths mean
 * the same place, and whether a process is the agent. Folder matching is also run against real
 * directories and a symbolic link in a temporary home.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/terminal/TerminalTargetPicker.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

using Pass = TerminalTargetPicker::Pass;
using Purpose = TerminalTargetPicker::Purpose;
using Candidate = TerminalTargetPicker::Candidate;

TEST(TerminalTargetPicker, TypesOnlyWhereTheAgentIsInTheForegroundAndNeverGuessesBetweenTwo) {
    // The flag says whether the agent is in the foreground; the list holds the folders seen on
    // that device.
    const Candidate shellInProject{"/dev/pts/1", false, {"/home/u/proj"}};
    const Candidate agentElsewhere{"/dev/pts/2", true, {"/home/u/other"}};
    // One matching folder is enough: /bin lies outside the project, but /home/u/proj/src is below
    // it.
    const Candidate agentInSubfolder{"/dev/pts/3", true, {"/bin", "/home/u/proj/src"}};
    const Candidate agentInProject{"/dev/pts/4", true, {"/home/u/proj"}};
    struct Case {
        const char* name;
        std::vector<Candidate> candidates;
        std::optional<std::string> tty;
        std::string cwd;
        Purpose purpose;
        // Position in this case's own candidates, not in panes; nullopt means nothing may be
        // chosen.
        std::optional<std::size_t> index;
        // Compared only when a candidate is chosen, so in cases that expect none it has no effect.
        Pass pass = Pass::exactDevice;
        bool refused = false;  // a reason for choosing nothing is given
    };
    // The order matters, since cases name these by index: /dev/pts/2 is 1, and the only agent
    // inside /home/u/proj is 2.
    const std::vector<Candidate> panes = {shellInProject, agentElsewhere, agentInSubfolder};
    const Case cases[] = {
        {"the exact device wins over the folder", panes, "/dev/pts/2", "/home/u/proj", Purpose::typing, 1},
        {"the exact device with a shell in front takes no text", panes, "/dev/pts/1", "/home/u/proj",
         Purpose::typing, std::nullopt, Pass::exactDevice, true},
        {"but it can be brought to the front", panes, "/dev/pts/1", "/home/u/proj", Purpose::focus, 0},
        {"a device none of them has is somewhere else: no guess", panes, "/dev/pts/9", "/home/u/proj",
         Purpose::typing, std::nullopt},
        {"no device: the one agent in the folder", panes, std::nullopt, "/home/u/proj/", Purpose::typing, 2,
         Pass::agentInFolder},
        {"an empty device is no device", panes, "", "/home/u/proj", Purpose::typing, 2, Pass::agentInFolder},
        {"two agents in the folder tie: none is typed into",
         {shellInProject, agentInSubfolder, agentInProject},
         std::nullopt,
         "/home/u/proj",
         Purpose::typing,
         std::nullopt,
         Pass::agentInFolder,
         true},
        {"an agent of another project is not this session's",
         {agentElsewhere},
         std::nullopt,
         "/srv",
         Purpose::typing,
         std::nullopt},
        {"a shell in the folder never takes text",
         {shellInProject},
         std::nullopt,
         "/home/u/proj",
         Purpose::typing,
         std::nullopt},
        {"to bring it to the front the folder alone will do",
         {shellInProject, agentElsewhere},
         std::nullopt,
         "/home/u/proj",
         Purpose::focus,
         0,
         Pass::folderOnly},
        {"two shells in the folder tie for the front too",
         {shellInProject, shellInProject},
         std::nullopt,
         "/home/u/proj",
         Purpose::focus,
         std::nullopt,
         Pass::folderOnly,
         true},
        {"a folder that merely starts alike does not match",
         {{"/dev/pts/5", true, {"/home/u/project2"}}},
         std::nullopt,
         "/home/u/proj",
         Purpose::typing,
         std::nullopt},
        {"an empty folder matches nothing", {agentInProject}, std::nullopt, "", Purpose::focus, std::nullopt},
        {"nothing to choose from", {}, "/dev/pts/1", "/home/u/proj", Purpose::focus, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto outcome = TerminalTargetPicker::pick(c.candidates, c.tty, c.cwd, c.purpose);
        // A mismatch here ends the whole test, so the cases after it don't run; past this point
        // c.index has a value whenever a choice was made.
        ASSERT_EQ(outcome.choice.has_value(), c.index.has_value()) << c.name;
        // Checked both ways: a tie must give a reason, while a successful choice or a plain lack
        // of matches must leave the refusal empty.
        EXPECT_EQ(!outcome.refusal.empty(), c.refused) << c.name << ": " << outcome.refusal;
        if (!outcome.choice)
            continue;
        EXPECT_EQ(outcome.choice->index, *c.index) << c.name;
        EXPECT_EQ(outcome.choice->pass, c.pass) << c.name;
    }
}

TEST(TerminalTargetPicker, AFolderReachedThroughALinkIsTheSameFolder) {
    test::TempHome home;
    namespace fs = std::filesystem;
    fs::create_directories(home.path() / "real" / "proj");
    fs::create_directory_symlink(home.path() / "real", home.path() / "link");
    const std::string real = (home.path() / "real" / "proj").string();
    const std::string linked = (home.path() / "link" / "proj").string();

    EXPECT_TRUE(TerminalTargetPicker::folderMatches(real, linked));
    // A folder below the session's matches even across the link, and although sub was never
    // created on disk.
    EXPECT_TRUE(TerminalTargetPicker::folderMatches(linked + "/sub", real));
    // Matching goes one way: the parent of the session's folder doesn't count as being in it.
    EXPECT_FALSE(TerminalTargetPicker::folderMatches((home.path() / "real").string(), linked));
    // The same agent seen through both spellings is one place, not a tie.
    const auto outcome =
        TerminalTargetPicker::pick({{"/dev/pts/1", true, {real}}, {"/dev/pts/2", false, {linked}}},
                                   std::nullopt, linked, Purpose::typing);
    ASSERT_TRUE(outcome.choice.has_value()) << outcome.refusal;
    // Both folders match, but only the first pane has the agent in front, so typing goes to index
    // 0.
    EXPECT_EQ(outcome.choice->index, 0u);
}

TEST(TerminalTargetPicker, RecognisesTheAgentByItsOwnName) {
    EXPECT_TRUE(TerminalTargetPicker::isAgent("claude", "node"));
    // Either argument can identify the agent, and a path counts by its last component.
    EXPECT_TRUE(TerminalTargetPicker::isAgent("node", "/usr/local/bin/claude"));
    // The agent's name inside a directory name is not enough.
    EXPECT_FALSE(TerminalTargetPicker::isAgent("vim", "/home/u/claude-notes/vim"));
    EXPECT_FALSE(TerminalTargetPicker::isAgent("bash", ""));
}

}  // namespace
}  // namespace kestrine
