#include "core/update/UnpackRules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TempHome.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;

struct NameCase {
    const char* name;
    const char* refusal;  // null: allowed
};

TEST(UnpackRulesTest, EntryNamesStayBelowTheFolder) {
    const NameCase cases[] = {
        {"Kestrine.app/bin/kestrine", nullptr},
        {"Kestrine.app/", nullptr},
        {"Kestrine.app/..data/x", nullptr},  // dots within a name are just a name
        {"Kestrine.app/x..", nullptr},
        {"", "an entry has no name"},
        {"/etc/passwd", "the entry \"/etc/passwd\" has an absolute path"},
        {"..", "the entry \"..\" leads out of its folder"},
        {"../x", "the entry \"../x\" leads out of its folder"},
        {"a/../../x", "the entry \"a/../../x\" leads out of its folder"},
        // Inside in the end, but no packer writes it so; refused rather than reasoned about.
        {"a/../b", "the entry \"a/../b\" leads out of its folder"},
        {"a/..", "the entry \"a/..\" leads out of its folder"},
        // The folder itself: a file there would replace it, a folder's permissions would become its own.
        {".", "the entry \".\" is the folder itself"},
        {"./", "the entry \"./\" is the folder itself"},
        {".//.", "the entry \".//.\" is the folder itself"},
        {"./Kestrine.app", nullptr},
    };
    for (const NameCase& c : cases) {
        const Status status = UnpackRules::entryName(c.name);
        if (c.refusal)
            EXPECT_EQ(status.message(), std::string("The update archive was refused: ") + c.refusal)
                << c.name;
        else
            EXPECT_TRUE(status.ok()) << c.name << ": " << status.message();
    }
}

struct LinkCase {
    const char* name;
    const char* target;
    bool allowed;
};

TEST(UnpackRulesTest, LinkTargetsAsWrittenStayStrictlyBelowTheFolder) {
    const LinkCase cases[] = {
        {"Kestrine.app/lib/libk.so", "libk.so.1", true},
        {"Kestrine.app/lib/libk.so", "../share/k", true},
        {"Kestrine.app/current", ".", true},  // the folder it sits in, which is below the root
        {"Kestrine.app/up", "..", false},     // the root itself: "up/.." would be outside
        {"top", ".", false},
        {"Kestrine.app/lib/x", "../../..", false},
        {"Kestrine.app/lib/x", "../../../escaped", false},
        {"Kestrine.app/lib/x", "/etc", false},
        // Out and back in by a folder's name: inside only if the update is unpacked in a folder of
        // that name, which the archive cannot know.
        {"Kestrine.app/x", "../../root/Kestrine.app/y", false},
        {"x", "../work/x", false},
        {"Kestrine.app/lib/x", "../lib/../lib/y", true},
        {"Kestrine.app/lib/x", "", false},
        // A name ending in "." or "/" is the folder before it: the link sits one level up.
        {"Kestrine.app/.", ".", false},
        {"Kestrine.app/./", ".", false},
        {"Kestrine.app//.", "lib", true},
        {"Kestrine.app/lib/.", "..", false},
        {"Kestrine.app/./lib", ".", true},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(UnpackRules::linkTarget(c.name, c.target).ok(), c.allowed) << c.name << " -> " << c.target;
}

// Links followed on disk, whatever order they were unpacked in.
TEST(UnpackRulesTest, TheFinishedTreeIsCheckedWithEveryLinkFollowed) {
    test::TempHome home;
    const fs::path root = home.path() / "work";
    fs::create_directories(root / "Kestrine.app/d");
    fs::create_symlink("libk.so.1", root / "Kestrine.app/libk.so");  // dangling is harmless
    EXPECT_TRUE(UnpackRules::tree(root).ok());

    fs::create_symlink("y/../../escaped", root / "Kestrine.app/d/l");
    EXPECT_TRUE(UnpackRules::tree(root).ok()) << "while y is no link, l stays inside";
    fs::create_symlink("..", root / "Kestrine.app/d/y");
    EXPECT_EQ(UnpackRules::tree(root).message(),
              "The update archive was refused: the link \"Kestrine.app/d/l\" points outside the update");
    fs::remove(root / "Kestrine.app/d/l");
    EXPECT_TRUE(UnpackRules::tree(root).ok());

    fs::create_symlink("loop", root / "loop");
    EXPECT_FALSE(UnpackRules::tree(root).ok()) << "a link to itself leads nowhere";
    fs::remove(root / "loop");

    ASSERT_EQ(::mkfifo((root / "Kestrine.app/pipe").c_str(), 0600), 0);
    EXPECT_EQ(UnpackRules::tree(root).message(),
              "The update archive was refused: \"Kestrine.app/pipe\" is not a file, folder or link");
}

}  // namespace
}  // namespace kestrine
