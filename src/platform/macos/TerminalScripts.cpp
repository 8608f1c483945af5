/*
 * Builds AppleScript source as plain text; nothing here runs it. The Terminal and iTerm2 scripts
 * search windows and tabs in passes, from an exact tty to looser hints, and the first match acts
 * and returns true, so the order of the passes decides which tab wins. When no pass matches, the
 * script ends at "return false". For a paste the script reads the clipboard as it runs, so the
 * text must be there by then. Folder and tty values go through literal() before they are spliced
 * in.
 */
#include "platform/macos/TerminalScripts.h"

#include <vector>

namespace kestrine {
namespace {

// Lines indented four spaces per level of nesting; the script engine ignores the indentation but it
// keeps the texts readable in the log and in tests.
class ScriptText {
public:
    // Depth 2 puts eight spaces before the line. A negative depth must not be passed: the cast to
    // size_t would turn it into a huge count.
    void add(int depth, std::string_view line) {
        text_.append(static_cast<std::size_t>(depth) * 4, ' ');
        text_.append(line);
        text_.push_back('\n');
    }
    // Puts a block of several lines at one depth, so the same action can be spliced into each
    // pass.
    void add(int depth, const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            add(depth, line);
    }
    // Moves the text out, so it has to be the last call on the builder.
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

// Adds the surrounding quotes itself, so callers splice the result in without their own.
std::string literal(std::string_view value) {
    return "\"" + TerminalScripts::appleScriptEscaped(value) + "\"";
}

// Lists the working folders of every process on a tab's device.
constexpr std::string_view kTabFolders =
    "set cwdCheck to do shell script \"lsof -a -d cwd -Fn $(lsof -t \" & quoted form of tabTty & \" "
    "2>/dev/null | sed 's/^/-p /') 2>/dev/null | grep '^n' | cut -c2-\"";

// Serves both pasting and focusing; the two differ in the action on a match and in the opening
// line. Only the last component of cwd is compared, so "/a/b/" searches for "b".
std::string iTerm2Script(const std::string& cwd, const std::string& tty, bool paste) {
    const std::string folder = literal(TerminalScripts::folderName(cwd));
    // The action for a matching session. The tab is selected before the session in it, and "return
    // true" has to stay last, since it ends the script and so keeps later passes from acting a
    // second time.
    std::vector<std::string> match = {"select t", "select s"};
    if (paste) {
        match.push_back("activate");
        match.push_back("tell s to write text theText");
    }
    match.push_back("return true");

    ScriptText s;
    s.add(0, "tell application \"iTerm2\"");
    // A paste takes the clipboard first and activates iTerm2 only on a match, so a search that
    // finds nothing does not bring it forward. A focus activates at once.
    s.add(1, paste ? "set theText to the clipboard as text" : "activate");
    s.add(1, "-- Pass 0: exact tty match (resolved from transcript)");
    // The tty is spliced in as a literal, so an empty one makes this test false when the script
    // runs and the search starts with the folder pass.
    s.add(1, "if " + literal(tty) + " is not \"\" then");
    s.add(2, "repeat with w in windows");
    s.add(3, "repeat with t in tabs of w");
    s.add(4, "repeat with s in sessions of t");
    s.add(5, "if tty of s is " + literal(tty) + " then");
    s.add(6, match);
    s.add(5, "end if");
    s.add(4, "end repeat");
    s.add(3, "end repeat");
    s.add(2, "end repeat");
    s.add(1, "end if");
    s.add(1, paste ? "-- First pass: match by cwd path in session" : "-- First pass: match by cwd path");
    s.add(1, "repeat with w in windows");
    s.add(2, "repeat with t in tabs of w");
    s.add(3, "repeat with s in sessions of t");
    s.add(4, "set sessionName to name of s");
    s.add(4, "set sessionPath to path of s");
    // The folder may show up in either the path or the name of the session. AppleScript's contains
    // is a substring test that ignores case by default, so a name with "Claude" counts too.
    s.add(4, "if sessionName contains \"claude\" and (sessionPath contains " + folder +
                 " or sessionName contains " + folder + ") then");
    s.add(5, match);
    s.add(4, "end if");
    s.add(3, "end repeat");
    s.add(2, "end repeat");
    s.add(1, "end repeat");
    s.add(1, "-- Second pass: any claude session");
    s.add(1, "repeat with w in windows");
    s.add(2, "repeat with t in tabs of w");
    s.add(3, "repeat with s in sessions of t");
    s.add(4, "set sessionName to name of s");
    // The folder no longer matters here, so with several such sessions the first in window, tab
    // and session order is taken.
    s.add(4, "if sessionName contains \"claude\" then");
    s.add(5, match);
    s.add(4, "end if");
    s.add(3, "end repeat");
    s.add(2, "end repeat");
    s.add(1, "end repeat");
    s.add(1, "-- Third pass: cwd folder only (claude process may have exited)");
    s.add(1, "repeat with w in windows");
    s.add(2, "repeat with t in tabs of w");
    s.add(3, "repeat with s in sessions of t");
    s.add(4, "set sessionPath to path of s");
    s.add(4, "if sessionPath contains " + folder + " then");
    s.add(5, match);
    s.add(4, "end if");
    s.add(3, "end repeat");
    s.add(2, "end repeat");
    s.add(1, "end repeat");
    s.add(0, "end tell");
    s.add(0, "return false");
    return s.take();
}

}  // namespace

std::string TerminalScripts::appleScriptEscaped(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (char c : value) {
        // Each input character is looked at once, so the added backslashes are not escaped again:
        // a"b\c becomes a\"b\\c.
        if (c == '\\' || c == '"')
            escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

std::string TerminalScripts::folderName(std::string_view cwd) {
    std::size_t end = cwd.size();
    // Stopping at one character keeps the root's own slash: "//" shrinks to "/", not to an empty
    // string.
    while (end > 1 && cwd[end - 1] == '/')
        --end;
    std::string_view trimmed = cwd.substr(0, end);
    if (trimmed == "/")
        return "/";
    const std::size_t slash = trimmed.rfind('/');
    // Without a slash the whole text is the name, so "b" gives "b".
    return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

// Terminal is searched tab by tab, and the folder passes compare the full cwd, not just its last
// component as for iTerm2.
std::string TerminalScripts::terminalMatchScript(const std::string& cwd, Action action,
                                                 const std::string& tty) {
    const bool paste = action == Action::paste;
    // The action for a matching tab: select it, then bring its window to the front. Only a paste
    // activates here, because a focus has already done so at the top of the script. As in the
    // iTerm2 action, the return must come last.
    const std::vector<std::string> act =
        paste ? std::vector<std::string>{"set selected tab of w to t", "set index of w to 1", "activate",
                                         "do script theText in t", "return true"}
              : std::vector<std::string>{"set selected tab of w to t", "set index of w to 1", "return true"};
    const std::string folderTest = "if cwdCheck contains " + literal(cwd) + " then";

    ScriptText s;
    s.add(0, "tell application \"Terminal\"");
    // Further commands would launch a Terminal that is not running, so this comes before them and
    // the answer is false.
    s.add(1, "if not running then return false");
    s.add(1, paste ? "set theText to the clipboard as text" : "activate");
    s.add(1, "-- Pass 0: exact tty match (resolved from transcript)");
    s.add(1, "if " + literal(tty) + " is not \"\" then");
    s.add(2, "repeat with w in windows");
    s.add(3, "try");
    s.add(4, "repeat with i from 1 to count of tabs of w");
    // The inner try confines an error to one tab and the outer one to one window, so the search
    // goes on with the next instead of ending the script.
    s.add(5, "try");
    s.add(6, "set t to tab i of w");
    s.add(6, "if tty of t is " + literal(tty) + " then");
    s.add(7, act);
    s.add(6, "end if");
    s.add(5, "end try");
    s.add(4, "end repeat");
    s.add(3, "end try");
    s.add(2, "end repeat");
    s.add(1, "end if");
    s.add(1, "-- Pass 1: claude process + cwd match via tty lsof");
    s.add(1, "repeat with w in windows");
    s.add(2, "try");
    s.add(3, "repeat with i from 1 to count of tabs of w");
    s.add(4, "try");
    s.add(5, "set t to tab i of w");
    s.add(5, "set procs to processes of t");
    // Reset for each tab; otherwise one match would carry over to the tabs after it.
    s.add(5, "set hasClaude to false");
    s.add(5, "repeat with p in procs");
    s.add(6, "if p contains \"claude\" then");
    s.add(7, "set hasClaude to true");
    s.add(7, "exit repeat");
    s.add(6, "end if");
    s.add(5, "end repeat");
    s.add(5, "if hasClaude then");
    s.add(6, "set tabTty to tty of t");
    // The inner lsof lists the process ids on the tab's device and sed turns each into an option,
    // so 501 becomes "-p 501". The outer lsof prints those processes' working folders as lines
    // starting with "n", and cut drops that letter: "n/a/b" becomes "/a/b".
    s.add(6, kTabFolders);
    s.add(6, folderTest);
    s.add(7, act);
    s.add(6, "end if");
    s.add(5, "end if");
    s.add(4, "end try");
    s.add(3, "end repeat");
    s.add(2, "end try");
    s.add(1, "end repeat");
    s.add(1, "-- Pass 2: any tab with claude process");
    s.add(1, "repeat with w in windows");
    s.add(2, "try");
    s.add(3, "repeat with i from 1 to count of tabs of w");
    s.add(4, "try");
    s.add(5, "set t to tab i of w");
    s.add(5, "set procs to processes of t");
    s.add(5, "repeat with p in procs");
    s.add(6, "if p contains \"claude\" then");
    s.add(7, act);
    s.add(6, "end if");
    s.add(5, "end repeat");
    s.add(4, "end try");
    s.add(3, "end repeat");
    s.add(2, "end try");
    s.add(1, "end repeat");
    s.add(1, "-- Pass 3: cwd match only (claude process may have exited)");
    s.add(1, "repeat with w in windows");
    s.add(2, "try");
    s.add(3, "repeat with i from 1 to count of tabs of w");
    s.add(4, "try");
    s.add(5, "set t to tab i of w");
    s.add(5, "set tabTty to tty of t");
    // Runs the shell command for each tab reached, with no process check before it, which makes
    // this the costliest pass as well as the last resort.
    s.add(5, kTabFolders);
    s.add(5, folderTest);
    s.add(6, act);
    s.add(5, "end if");
    s.add(4, "end try");
    s.add(3, "end repeat");
    s.add(2, "end try");
    s.add(1, "end repeat");
    s.add(0, "end tell");
    s.add(0, "return false");
    return s.take();
}

std::string TerminalScripts::iTerm2PasteScript(const std::string& cwd, const std::string& tty) {
    return iTerm2Script(cwd, tty, true);
}

std::string TerminalScripts::iTerm2FocusScript(const std::string& cwd, const std::string& tty) {
    return iTerm2Script(cwd, tty, false);
}

// Does no search: the keystrokes go to whatever Warp has in front. The clipboard must already hold
// the text, since Command-V is what inserts it.
std::string TerminalScripts::warpPasteScript() {
    ScriptText s;
    s.add(0, "tell application \"Warp\"");
    s.add(1, "activate");
    // Gives Warp time to come forward before the keys are sent.
    s.add(1, "delay 0.15");
    s.add(0, "end tell");
    s.add(0, "tell application \"System Events\"");
    s.add(1, "tell process \"Warp\"");
    s.add(2, "keystroke \"v\" using command down");
    s.add(2, "delay 0.05");
    s.add(2, "keystroke return");
    s.add(1, "end tell");
    s.add(0, "end tell");
    // Says only that the script got this far, not that the text arrived. If System Events may not
    // send keys, the script fails earlier and the runner reports false.
    s.add(0, "return true");
    return s.take();
}

}  // namespace kestrine
