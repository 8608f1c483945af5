/*
 * Keeps two things in step: a bash script on disk, whose text is embedded below, and the
 * `statusLine` member of Claude Code's settings that runs it. Install writes the script first and
 * registers it afterwards; uninstall goes the other way round, so that the settings are not left
 * naming a script these steps have yet to write or have already removed. The edits to the settings
 * are separate functions on a JSON value, and whether we are installed is judged from the settings
 * alone.
 */
#include "core/setup/StatuslineInstaller.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/setup/ClaudeSettingsFile.h"
#include "core/util/AtomicFile.h"
#include "core/util/Paths.h"

namespace kestrine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// isInstalledIn looks for this name in the registered command, so it has to stay the file name
// that scriptPath() gives.
constexpr std::string_view scriptMarker = "statusline-command.sh";

// The literal starts with a line feed so that the script below reads line for line as it is written;
// scriptText() leaves it out. The bar's cells are drawn with sed, not tr: GNU tr works on bytes and
// would put the first byte of "█" in each cell, which is not even valid UTF-8.
constexpr std::string_view script = R"SCRIPT(
#!/usr/bin/env bash
input=$(cat)
MODEL=$(echo "$input" | jq -r '.model.display_name')
DIR=$(echo "$input" | jq -r '.workspace.current_dir')
PCT=$(echo "$input" | jq -r '.context_window.used_percentage // 0' | cut -d. -f1)
DURATION_MS=$(echo "$input" | jq -r '.cost.total_duration_ms // 0')
IN_TOK=$(echo "$input" | jq -r '.context_window.total_input_tokens // 0')
OUT_TOK=$(echo "$input" | jq -r '.context_window.total_output_tokens // 0')
IN_K=$(awk "BEGIN{printf \"%.0f\", $IN_TOK/1000}")
OUT_K=$(awk "BEGIN{printf \"%.0f\", $OUT_TOK/1000}")
LAST_IN=$(echo "$input" | jq -r '.context_window.current_usage.input_tokens // 0')
LAST_OUT=$(echo "$input" | jq -r '.context_window.current_usage.output_tokens // 0')
LAST_IN_K=$(awk "BEGIN{printf \"%.1f\", $LAST_IN/1000}")
LAST_OUT_K=$(awk "BEGIN{printf \"%.1f\", $LAST_OUT/1000}")
CYAN=$(tput setaf 6)
GREEN=$(tput setaf 2)
YELLOW=$(tput setaf 3)
RED=$(tput setaf 1)
RESET=$(tput sgr0)
if [ "$PCT" -ge 90 ]; then BAR_COLOR="$RED"
elif [ "$PCT" -ge 70 ]; then BAR_COLOR="$YELLOW"
else BAR_COLOR="$GREEN"; fi
FILLED=$((PCT / 10)); EMPTY=$((10 - FILLED))
BAR=$(printf "%${FILLED}s" | sed 's/ /█/g')$(printf "%${EMPTY}s" | sed 's/ /░/g')
MINS=$((DURATION_MS / 60000)); SECS=$(((DURATION_MS % 60000) / 1000))
BRANCH=""
git rev-parse --git-dir > /dev/null 2>&1 && BRANCH=" | 🌿 $(git branch --show-current 2>/dev/null)"
echo "${CYAN}[${MODEL}]${RESET} 📁 ${DIR##*/}${BRANCH}"
echo "${BAR_COLOR}${BAR}${RESET} ${PCT}% | ⏱️  ${MINS}m ${SECS}s | Σ ↓${IN_K}k ↑${OUT_K}k | last ↓${LAST_IN_K}k ↑${LAST_OUT_K}k")SCRIPT";

// Characters that mean nothing special to the shell anywhere in a word.
bool isPlainShellWord(const std::string& word) {
    // An empty word is not plain: left unquoted, it would vanish from the command line. Spaces,
    // `~` and the bytes of non-ASCII characters are not listed either, so a word with any of them
    // gets quoted.
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("/._-+,:@%=").find(c) != std::string_view::npos;
    });
}

std::string shellQuoted(const std::string& word) {
    if (isPlainShellWord(word))
        return word;
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped
            // quote added and the quoting opened again: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace

std::string_view StatuslineInstaller::scriptText() {
    // Dropping the line feed makes `#!` the first two bytes of the script. The view points into a
    // constant, so it stays valid for the whole run.
    return script.substr(1);
}

fs::path StatuslineInstaller::scriptPath() {
    return Paths::claudeDir() / "statusline-command.sh";
}

std::string StatuslineInstaller::command() {
    // A home folder with a space gives bash '/home/my user/.claude/statusline-command.sh'; without
    // one the path stands unquoted.
    return "bash " + shellQuoted(scriptPath().string());
}

Status StatuslineInstaller::install() {
    const ClaudeSettingsFile file = ClaudeSettingsFile::user();
    // The script is written into this folder before the settings are touched, so the folder has to
    // exist first.
    if (Status created = file.createFolder(); !created)
        return created;
    // A link at the path (to the user's own script, say) is replaced, never written through; an
    // existing script is made runnable whatever its mode was.
    const AtomicFile::Options script{.mode = 0755, .keepMode = false, .links = AtomicFile::Links::replace};
    // Here `script` is the set of options above, which hides the constant of the same name; the
    // text comes from scriptText().
    if (Status written = AtomicFile::write(scriptPath(), scriptText(), script); !written)
        return written;

    std::optional<json> settings;
    // When the settings cannot be read, the new script stays on disk but nothing is registered.
    if (Status read = file.read(&settings); !read)
        return read;
    return file.write(withStatusLine(settings.value_or(json::object())));
}

Status StatuslineInstaller::uninstall() {
    const ClaudeSettingsFile file = ClaudeSettingsFile::user();
    std::optional<json> settings;
    if (Status read = file.read(&settings); !read)
        return read;
    // If this write fails, the script is kept, since the settings may still name it.
    if (Status written = file.write(withoutStatusLine(settings.value_or(json::object()))); !written)
        return written;
    std::error_code ec;
    // With an error_code, remove does not throw. The code is not looked at: the result tells how
    // the settings went, and they no longer refer to the script.
    fs::remove(scriptPath(), ec);
    return Status::success();
}

bool StatuslineInstaller::isInstalled() {
    const std::optional<json> settings = ClaudeSettingsFile::user().readIfValid();
    return settings && isInstalledIn(*settings);
}

json StatuslineInstaller::withStatusLine(json settings) {
    // The whole member is replaced, so further keys of an earlier status line do not carry over.
    settings["statusLine"] = {{"type", "command"}, {"command", command()}};
    return settings;
}

json StatuslineInstaller::withoutStatusLine(json settings) {
    settings.erase("statusLine");
    return settings;
}

bool StatuslineInstaller::isInstalledIn(const json& settings) {
    const auto line = settings.find("statusLine");
    if (line == settings.end() || !line->is_object())
        return false;
    const auto type = line->find("type");
    const auto command = line->find("command");
    // Each iterator is checked against end() before it is read, and is_string() comes before
    // get_ref, which throws on another type. Only the script's name has to occur in the command,
    // so a path written by hand as ~/.claude/statusline-command.sh counts as well.
    return type != line->end() && *type == "command" && command != line->end() && command->is_string() &&
           command->get_ref<const std::string&>().find(scriptMarker) != std::string::npos;
}

}  // namespace kestrine
