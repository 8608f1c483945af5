#include <gtest/gtest.h>

#include "core/panel/PromptReplyGuard.h"

namespace kestrine {
namespace {

TEST(PromptReplyGuardTest, ACommandLeavesOnTheSecondReturnOnTheSameText) {
    PromptReplyGuard guard("/w/api");
    EXPECT_FALSE(guard.notice("run the tests"));
    EXPECT_TRUE(guard.returnSends("run the tests"));
    EXPECT_FALSE(guard.returnSends("   ")) << "spaces alone are never sent";

    ASSERT_TRUE(guard.notice("!rm -rf build"));
    EXPECT_EQ(guard.notice("!rm -rf build")->what, "Runs as a shell command in /w/api");
    EXPECT_EQ(guard.notice("!rm -rf build")->how, "Press Return twice to send it.");
    EXPECT_FALSE(guard.returnSends("!rm -rf build"));
    EXPECT_EQ(guard.notice("!rm -rf build")->how, "Press Return again to send it.");
    // Spaces at the end change nothing that is typed: still the same reply.
    EXPECT_TRUE(guard.returnSends("!rm -rf build  "));

    // Sent: the next command asks again, and so does a text edited after its first Return.
    EXPECT_FALSE(guard.returnSends("!rm -rf build"));
    EXPECT_FALSE(guard.returnSends("!rm -rf /"));
    EXPECT_EQ(guard.notice("!rm -rf build")->how, "Press Return twice to send it.");
    EXPECT_TRUE(guard.returnSends("!rm -rf /"));

    // A message in between, or the Send button, does not leave the last command waiting for its
    // second Return.
    EXPECT_FALSE(guard.returnSends("/clear"));
    EXPECT_TRUE(guard.returnSends("thanks"));
    EXPECT_FALSE(guard.returnSends("/clear"));
    guard.sent();
    EXPECT_FALSE(guard.returnSends("/clear"));
}

}  // namespace
}  // namespace kestrine
