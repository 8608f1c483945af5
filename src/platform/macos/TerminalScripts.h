#pragma once

#include <string>
#include <string_view>

namespace kestrine {

// The AppleScript texts that drive Terminal, iTerm2 and Warp. The text to type is never part of a
// script: the scripts read it from the clipboard. Every value spliced in sits inside a string literal,
// escaped so that no folder or device name can end the literal early.
class TerminalScripts {
public:
    enum class Action { paste, focus };

    // Precedes each backslash and double quote with a backslash.
    static std::string appleScriptEscaped(std::string_view value);
    // The last component of a folder path ("/a/b/" gives "b", "/" gives "/").
    static std::string folderName(std::string_view cwd);

    static std::string terminalMatchScript(const std::string& cwd, Action action, const std::string& tty);
    static std::string iTerm2PasteScript(const std::string& cwd, const std::string& tty);
    static std::string iTerm2FocusScript(const std::string& cwd, const std::string& tty);
    static std::string warpPasteScript();
};

}  // namespace kestrine
