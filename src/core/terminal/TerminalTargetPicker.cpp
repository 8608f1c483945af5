/*
 * Decides which terminal pane or tab may be driven for an agent, or refuses with a reason.
 * candidateOn condenses the processes on one device into a Candidate, and pick judges a list of
 * them: a known device settles the matter alone, otherwise exactly one candidate has to match by
 * folder. refusalOnDevice applies the same rules to a single device and turns the outcome into a
 * refusal text. Nothing is stored between calls, though comparing folders may consult the file
 * system to resolve links.
 */
#include "core/terminal/TerminalTargetPicker.h"

#include <algorithm>
#include <filesystem>

namespace kestrine {
namespace {

bool inFolder(const TerminalTargetPicker::Candidate& candidate, const std::string& cwd) {
    return std::any_of(candidate.folders.begin(), candidate.folders.end(), [&](const std::string& folder) {
        return TerminalTargetPicker::folderMatches(folder, cwd);
    });
}

// The path with symbolic links resolved as far as it exists; the path as given when that fails.
std::string realPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
    return error || real.empty() ? path : real.string();
}

// Compares whole path components: for base "/home/a", "/home/a/x" is inside but "/home/ab" is not.
// `folder` must not be empty, because front() may be read; folderMatches rules that out first.
bool lexicallyInside(const std::string& folder, std::string base) {
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (folder == base)
        return true;
    // The test below would expect a second slash at index 1 here, so "/home" would not count as
    // inside "/".
    if (base == "/")
        return folder.front() == '/';
    return folder.size() > base.size() && folder.compare(0, base.size(), base) == 0 &&
           folder[base.size()] == '/';
}

}  // namespace

TerminalTargetPicker::Outcome TerminalTargetPicker::pick(const std::vector<Candidate>& candidates,
                                                         const std::optional<std::string>& tty,
                                                         const std::string& cwd, Purpose purpose) {
    const bool typing = purpose == Purpose::typing;
    if (tty && !tty->empty()) {
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (candidates[i].tty != *tty)
                continue;
            // Focusing skips this test. For either purpose the device alone decides, so `cwd` is
            // not consulted.
            if (typing && !candidates[i].agentInForeground)
                return {std::nullopt, "the agent is not in the foreground of " + *tty};
            return {Choice{i, Pass::exactDevice}, {}};
        }
        // A known device that is none of these means the agent runs somewhere else: a guess among
        // these could only be some other session.
        return {};
    }
    // The one candidate that matches, or a refusal naming how many tied.
    auto only = [&](Pass pass, auto&& matches) -> std::optional<Outcome> {
        std::optional<std::size_t> found;
        std::size_t count = 0;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (matches(candidates[i])) {
                ++count;
                if (!found)
                    found = i;
            }
        }
        // No match lets the next pass run, whereas a tie is an outcome that ends the search: two
        // agents in the folder never fall through to the wider folder-only pass.
        if (count == 0)
            return std::nullopt;
        if (count > 1) {
            return Outcome{std::nullopt,
                           std::to_string(count) + " places tie (" + describe(pass) + "), none is chosen"};
        }
        return Outcome{Choice{*found, pass}, {}};
    };
    if (auto outcome = only(Pass::agentInFolder,
                            [&](const Candidate& c) { return c.agentInForeground && inFolder(c, cwd); }))
        return *outcome;
    if (!typing) {
        if (auto outcome = only(Pass::folderOnly, [&](const Candidate& c) { return inFolder(c, cwd); }))
            return *outcome;
    }
    return {};
}

TerminalTargetPicker::Candidate TerminalTargetPicker::candidateOn(const ProcessInspector& processes,
                                                                  const std::string& tty) {
    Candidate candidate{tty, false, {}};
    for (const ProcessInspector::Process& process : processes.processesOn(tty)) {
        // One foreground agent is enough; later processes on the device cannot reset the flag.
        candidate.agentInForeground =
            candidate.agentInForeground || (process.foreground && isAgent(process.name, process.command));
        if (!process.cwd.empty())
            candidate.folders.push_back(process.cwd);
    }
    return candidate;
}

std::optional<std::string> TerminalTargetPicker::refusalOnDevice(const ProcessInspector& processes,
                                                                 const std::optional<std::string>& tty,
                                                                 const std::string& cwd, Purpose purpose) {
    if (!tty || tty->empty())
        return "the agent's terminal device is not known";
    // The single candidate carries this very device, so pick decides in its exact-device branch:
    // focusing is allowed, and typing depends on the agent being in the foreground.
    const Outcome outcome = pick({candidateOn(processes, *tty)}, tty, cwd, purpose);
    if (outcome.choice)
        return std::nullopt;
    return outcome.refusal.empty() ? "the agent is not running on " + *tty : outcome.refusal;
}

bool TerminalTargetPicker::isAgent(const std::string& name, const std::string& command) {
    // Only the program's own name counts for the command, not the folders on its path.
    const std::string program =
        command.substr(command.rfind('/') == std::string::npos ? 0 : command.rfind('/') + 1);
    // A substring is enough, and a folder does not count: "/opt/claude/vim" is reduced to "vim".
    return name.find("claude") != std::string::npos || program.find("claude") != std::string::npos;
}

bool TerminalTargetPicker::folderMatches(const std::string& folder, const std::string& cwd) {
    if (cwd.empty() || folder.empty())
        return false;
    // The cheap text comparison goes first, so links are resolved only when it fails. If /work
    // links to /data/work, a process in /data/work/src matches the session folder /work only
    // through the second test.
    return lexicallyInside(folder, cwd) || lexicallyInside(realPath(folder), realPath(cwd));
}

const char* TerminalTargetPicker::describe(Pass pass) {
    switch (pass) {
        case Pass::exactDevice:
            return "exact tty";
        case Pass::agentInFolder:
            return "claude process + cwd";
        case Pass::folderOnly:
            return "cwd only";
    }
    return "";
}

}  // namespace kestrine
