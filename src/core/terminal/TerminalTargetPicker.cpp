#include "core/terminal/TerminalTargetPicker.h"

#include <algorithm>

namespace kestrine {
namespace {

bool inFolder(const TerminalTargetPicker::Candidate& candidate, const std::string& cwd) {
    return std::any_of(candidate.folders.begin(), candidate.folders.end(), [&](const std::string& folder) {
        return TerminalTargetPicker::folderMatches(folder, cwd);
    });
}

}  // namespace

std::optional<TerminalTargetPicker::Choice> TerminalTargetPicker::pick(
    const std::vector<Candidate>& candidates, const std::optional<std::string>& tty, const std::string& cwd) {
    auto first = [&](Pass pass, auto&& matches) -> std::optional<Choice> {
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (matches(candidates[i]))
                return Choice{i, pass};
        }
        return std::nullopt;
    };
    std::optional<Choice> choice;
    if (tty && !tty->empty())
        choice = first(Pass::exactDevice, [&](const Candidate& c) { return c.tty == *tty; });
    if (!choice) {
        choice =
            first(Pass::agentInFolder, [&](const Candidate& c) { return c.runsAgent && inFolder(c, cwd); });
    }
    if (!choice)
        choice = first(Pass::anyAgent, [](const Candidate& c) { return c.runsAgent; });
    if (!choice)
        choice = first(Pass::folderOnly, [&](const Candidate& c) { return inFolder(c, cwd); });
    return choice;
}

bool TerminalTargetPicker::isAgent(const std::string& name, const std::string& command) {
    // Only the program's own name counts for the command, not the folders on its path.
    const std::string program =
        command.substr(command.rfind('/') == std::string::npos ? 0 : command.rfind('/') + 1);
    return name.find("claude") != std::string::npos || program.find("claude") != std::string::npos;
}

bool TerminalTargetPicker::folderMatches(const std::string& folder, const std::string& cwd) {
    if (cwd.empty() || folder.empty())
        return false;
    std::string base = cwd;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (folder == base)
        return true;
    if (base == "/")
        return folder.front() == '/';
    return folder.size() > base.size() && folder.compare(0, base.size(), base) == 0 &&
           folder[base.size()] == '/';
}

const char* TerminalTargetPicker::describe(Pass pass) {
    switch (pass) {
        case Pass::exactDevice:
            return "exact tty";
        case Pass::agentInFolder:
            return "claude process + cwd";
        case Pass::anyAgent:
            return "any claude process";
        case Pass::folderOnly:
            return "cwd only";
    }
    return "";
}

}  // namespace kestrine
