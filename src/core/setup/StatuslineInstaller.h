#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/util/Status.h"

namespace kestrine {

// Writes a ready-made bash script that renders Claude Code's status line (model, folder, branch,
// context bar, duration, tokens), registers it as `statusLine` in ~/.claude/settings.json, removes
// both again, and tells whether the registration is present.
class StatuslineInstaller {
public:
    // The script's exact text (no line feed after the last line).
    static std::string_view scriptText();
    // ~/.claude/statusline-command.sh
    static std::filesystem::path scriptPath();
    // What Claude Code runs: "bash " and the script path, quoted only when the shell would split or
    // interpret it.
    static std::string command();

    // Writes the script (mode 0755; a link at its path is replaced, what it points to left alone) and
    // registers it, replacing any earlier status line.
    static Status install();
    // Removes the registration, then the script (a script that is already gone is no failure).
    static Status uninstall();
    static bool isInstalled();

    // The edits themselves, on the settings object (an empty one for a missing file), so that they can
    // be checked without a file.
    static nlohmann::json withStatusLine(nlohmann::json settings);
    static nlohmann::json withoutStatusLine(nlohmann::json settings);
    static bool isInstalledIn(const nlohmann::json& settings);
};

}  // namespace kestrine
