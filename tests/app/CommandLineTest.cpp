#include <gtest/gtest.h>

#include <sstream>

#include "app/cli/CommandLine.h"

namespace kestrine {
namespace {

TEST(CommandLine, VersionHelpAndUnknownWords) {
    std::ostringstream out, err;
    EXPECT_EQ(CommandLine::run({"--version"}, out, err), 0);
    EXPECT_EQ(out.str(), "Kestrine 1.9.12 (42)\n");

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

    EXPECT_FALSE(CommandLine::run({}, out, err).has_value());
}

}  // namespace
}  // namespace kestrine
