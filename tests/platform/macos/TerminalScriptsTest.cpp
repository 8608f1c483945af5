/*
 * Checks the AppleScript texts built for the terminals, without running them. Whole scripts are
 * compared with golden files, using a folder name full of characters that need care. Smaller cases
 * then check the escaping and the folder name on their own, and that both reach the finished
 * scripts.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/macos/TerminalScripts.h"

namespace kestrine {
namespace {

// A folder that would break a naively built script: double quotes, a backslash, a single quote, spaces
// and non-ASCII letters.
const std::string kAwkwardCwd = "/Users/me/my \"odd\" dir\\back's \u2013 caf\u00e9";

// Read in binary so that the comparison covers the exact bytes. A file that cannot be opened
// yields an empty text, which fails the expectation here but lets the test carry on.
std::string golden(const std::string& name) {
    std::ifstream in(std::string(KESTRINE_TERMINAL_GOLDEN_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << "missing golden file " << name;
    return text.str();
}

TEST(TerminalScripts, TextsMatchTheGoldenFiles) {
    EXPECT_EQ(
        TerminalScripts::terminalMatchScript(kAwkwardCwd, TerminalScripts::Action::paste, "/dev/ttys003"),
        golden("terminal-paste.applescript"));
    EXPECT_EQ(TerminalScripts::terminalMatchScript(kAwkwardCwd, TerminalScripts::Action::focus, ""),
              golden("terminal-focus-no-tty.applescript"));
    EXPECT_EQ(TerminalScripts::iTerm2PasteScript(kAwkwardCwd, "/dev/ttys003"),
              golden("iterm2-paste.applescript"));
    EXPECT_EQ(TerminalScripts::iTerm2FocusScript(kAwkwardCwd, "/dev/ttys003"),
              golden("iterm2-focus.applescript"));
    EXPECT_EQ(TerminalScripts::warpPasteScript(), golden("warp-paste.applescript"));
}

TEST(TerminalScripts, SplicedValuesCannotLeaveTheirStringLiteral) {
    struct Case {
        std::string raw, escaped;
    };
    // Backslashes and double quotes each gain a backslash; the rest passes unchanged. A backslash
    // followed by a quote, two characters, must become four: escaping the quote first and
    // backslashes afterwards would double the added one too.
    const Case cases[] = {
        {"plain", "plain"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"back\\slash", "back\\\\slash"},
        {"ends with \\", "ends with \\\\"},
        {"\\\"", "\\\\\\\""},
        {"it's", "it's"},
        {"caf\u00e9 \u2192 \u6f22", "caf\u00e9 \u2192 \u6f22"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalScripts::appleScriptEscaped(c.raw), c.escaped) << c.raw;
        // The value appears in the script only in its escaped form.
        const std::string script =
            TerminalScripts::terminalMatchScript("/w/" + c.raw, TerminalScripts::Action::paste, "");
        // Including the closing quote and "then" in the search shows that the literal ends right
        // after the value.
        EXPECT_NE(script.find("contains \"/w/" + c.escaped + "\" then"), std::string::npos) << c.raw;
    }
}

TEST(TerminalScripts, FolderNameIsTheLastComponent) {
    // Trailing and repeated slashes are ignored, so "/a//b//" gives "b", while the root stays "/".
    const std::pair<std::string, std::string> cases[] = {
        {"/Users/me/project", "project"},
        {"/Users/me/project/", "project"},
        {"/", "/"},
        {"", ""},
        {"relative", "relative"},
        {"/a//b//", "b"},
    };
    for (const auto& [cwd, folder] : cases)
        EXPECT_EQ(TerminalScripts::folderName(cwd), folder) << cwd;

    // iTerm2 matches on the folder's name, not its whole path.
    const std::string script = TerminalScripts::iTerm2PasteScript("/Users/me/we\"b", "");
    EXPECT_NE(script.find("if sessionPath contains \"we\\\"b\" then"), std::string::npos);
    EXPECT_EQ(script.find("/Users/me"), std::string::npos);
}

}  // namespace
}  // namespace kestrine
