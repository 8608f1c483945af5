#include "core/terminal/TmuxBackend.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "core/terminal/TerminalKeys.h"
#include "core/terminal/TerminalTargetPicker.h"
#include "core/util/Log.h"
#include "core/util/Paths.h"
#include "core/util/ProcessRunner.h"
#include "core/util/Uuid.h"

namespace kestrine {
namespace fs = std::filesystem;
namespace {

// Tab-separated, and only fields tmux makes itself: a folder or session name could hold a tab or a
// line feed and forge a pane record, so the folders come from /proc instead.
// Every call passes -u: outside a UTF-8 locale (a service started without LANG) tmux would otherwise
// print the tab separators as underscores.
constexpr const char* kPaneFormat = "#{pane_id}\t#{pane_tty}\t#{window_id}\t#{session_id}";

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        parts.push_back(line.substr(start, tab - start));
    parts.push_back(line.substr(start));
    return parts;
}

// tmux's own identifiers: a sigil and a number ("%3", "@1", "$0").
bool isTmuxId(const std::string& field, char sigil) {
    return field.size() > 1 && field.front() == sigil &&
           std::all_of(field.begin() + 1, field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isDevicePath(const std::string& field) {
    return field.rfind("/dev/", 0) == 0 && field.find("..") == std::string::npos;
}

}  // namespace

TmuxBackend::TmuxBackend(std::vector<fs::path> socketFolders,
                         std::shared_ptr<const ProcessInspector> processes, std::string program)
    : socketFolders_(std::move(socketFolders)),
      processes_(std::move(processes)),
      program_(std::move(program)) {}

std::vector<fs::path> TmuxBackend::defaultSocketFolders() {
    const std::string user = "tmux-" + std::to_string(::getuid());
    std::vector<fs::path> folders;
    if (const char* tmpdir = std::getenv("TMUX_TMPDIR"); tmpdir && *tmpdir)
        folders.push_back(fs::path(tmpdir) / user);
    folders.push_back(fs::path("/tmp") / user);
    return folders;
}

std::vector<std::string> TmuxBackend::serverSockets() const {
    std::vector<std::string> sockets;
    auto add = [&](const fs::path& socket) {
        const std::string text = socket.lexically_normal().string();
        if (Paths::isOwnSocket(socket) && std::find(sockets.begin(), sockets.end(), text) == sockets.end()) {
            sockets.push_back(text);
        }
    };
    for (const fs::path& folder : socketFolders_) {
        if (!Paths::isOwnFolder(folder))
            continue;
        std::vector<fs::path> entries;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            entries.push_back(entry.path());
        std::sort(entries.begin(), entries.end());
        for (const fs::path& entry : entries)
            add(entry);
    }
    // $TMUX is "socket,pid,session" when we were started inside tmux.
    if (const char* current = std::getenv("TMUX"); current && *current) {
        const std::string value = current;
        add(fs::path(value.substr(0, value.find(','))));
    }
    return sockets;
}

bool TmuxBackend::tmux(const std::string& socket, std::vector<std::string> args,
                       const std::optional<std::string>& input) const {
    args.insert(args.begin(), {program_, "-u", "-S", socket});
    return ProcessRunner::run(args, input).succeeded();
}

std::vector<TmuxBackend::Pane> TmuxBackend::listPanes() const {
    std::vector<Pane> panes;
    for (const std::string& socket : serverSockets()) {
        for (Pane& pane : listPanes(socket))
            panes.push_back(std::move(pane));
    }
    return panes;
}

std::vector<TmuxBackend::Pane> TmuxBackend::listPanes(const std::string& socket) const {
    // A socket left behind by a server that has gone fails here and gives no panes.
    const ProcessRunner::Result result =
        ProcessRunner::run({program_, "-u", "-S", socket, "list-panes", "-a", "-F", kPaneFormat});
    if (!result.succeeded())
        return {};
    return parsePanes(socket, result.output);
}

std::vector<TmuxBackend::Pane> TmuxBackend::parsePanes(const std::string& socket,
                                                       const std::string& listing) {
    std::vector<Pane> panes;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> fields = splitTabs(line);
        if (fields.size() != 4 || !isTmuxId(fields[0], '%') || !isDevicePath(fields[1]) ||
            !isTmuxId(fields[2], '@') || !isTmuxId(fields[3], '$')) {
            continue;
        }
        panes.push_back(Pane{socket, fields[0], fields[1], fields[2], fields[3]});
    }
    return panes;
}

std::optional<TmuxBackend::Found> TmuxBackend::findPane(const std::string& cwd, const AgentIdentity& agent,
                                                        TerminalTargetPicker::Purpose purpose) const {
    std::vector<Pane> panes;
    std::optional<std::string> tty = agent.tty;
    const bool exact = agent.tmuxSocket && agent.tmuxPane;
    if (exact) {
        // The agent told us its pane: that pane or none, never a guess among the others.
        if (!Paths::isOwnSocket(*agent.tmuxSocket))
            return std::nullopt;
        for (Pane& pane : listPanes(*agent.tmuxSocket)) {
            if (pane.id == *agent.tmuxPane)
                panes.push_back(std::move(pane));
        }
        if (panes.empty()) {
            Log::line("[TmuxBackend] the agent's pane " + *agent.tmuxPane + " is gone from " +
                      *agent.tmuxSocket);
            return std::nullopt;
        }
        if (tty && panes.front().tty != *tty) {
            Log::line("[TmuxBackend] pane " + *agent.tmuxPane + " is on " + panes.front().tty +
                      ", the agent on " + *tty);
            return std::nullopt;
        }
        tty = panes.front().tty;
    } else {
        panes = listPanes();
    }
    std::vector<TerminalTargetPicker::Candidate> candidates;
    for (const Pane& pane : panes)
        candidates.push_back(TerminalTargetPicker::candidateOn(*processes_, pane.tty));
    const auto outcome = TerminalTargetPicker::pick(candidates, tty, cwd, purpose);
    if (!outcome.choice) {
        if (!outcome.refusal.empty())
            Log::line("[TmuxBackend] no pane chosen: " + outcome.refusal);
        return std::nullopt;
    }
    const Pane& pane = panes[outcome.choice->index];
    const std::string how =
        exact ? "the hook connection's pane" : TerminalTargetPicker::describe(outcome.choice->pass);
    return Found{pane, "tmux pane " + pane.id + " on " + pane.socket + " (" + how + ")"};
}

std::optional<std::string> TmuxBackend::sendText(const std::string& text, const std::string& cwd,
                                                 const AgentIdentity& agent) {
    return pasteAndMaybeSubmit(text, cwd, agent, true);
}

std::optional<std::string> TmuxBackend::paste(const std::string& text, const std::string& cwd,
                                              const AgentIdentity& agent) {
    return pasteAndMaybeSubmit(text, cwd, agent, false);
}

std::optional<std::string> TmuxBackend::pasteAndMaybeSubmit(const std::string& text, const std::string& cwd,
                                                            const AgentIdentity& agent, bool submit) {
    const auto found = findPane(cwd, agent, TerminalTargetPicker::Purpose::typing);
    if (!found)
        return std::nullopt;
    const Pane* pane = &found->pane;
    // Nothing to paste: only the Enter that submits (loading an empty buffer would fail).
    if (!text.empty()) {
        // A buffer of our own, so the user's paste buffers stay as they were; -d deletes it after the
        // paste.
        const std::string buffer = "kestrine-" + Uuid::random();
        if (!tmux(pane->socket, {"load-buffer", "-b", buffer, "-"}, text))
            return std::nullopt;
        // -p pastes in bracketed-paste mode when the program asked for it, so a multi-line answer stays
        // one input instead of being submitted line by line.
        if (!tmux(pane->socket, {"paste-buffer", "-d", "-p", "-b", buffer, "-t", pane->id})) {
            tmux(pane->socket, {"delete-buffer", "-b", buffer});
            return std::nullopt;
        }
    }
    if (!submit)
        return found->description;
    // Once text is in the pane, report it as taken even if Enter fails, so that no other terminal
    // types it a second time.
    if (!tmux(pane->socket, {"send-keys", "-t", pane->id, "Enter"}))
        return text.empty() ? std::nullopt
                            : std::optional<std::string>(found->description + ", Enter failed");
    return found->description;
}

std::optional<std::string> TmuxBackend::sendKeys(const std::vector<std::string>& keys, const std::string& cwd,
                                                 const AgentIdentity& agent) {
    // The vocabulary's names are tmux's own key names. Anything else could be an option ("-X"), a
    // command separator (";") or a word tmux types letter by letter, so it never reaches tmux.
    if (keys.empty())
        return std::nullopt;
    if (const auto unknown = TerminalKeys::firstUnknown(keys)) {
        Log::line("[TmuxBackend] refused to send keys: \"" + TerminalKeys::describe({*unknown}) + "\"");
        return std::nullopt;
    }
    const auto found = findPane(cwd, agent, TerminalTargetPicker::Purpose::typing);
    if (!found)
        return std::nullopt;
    // "--" ends the options: every later argument is a key.
    std::vector<std::string> args = {"send-keys", "-t", found->pane.id, "--"};
    args.insert(args.end(), keys.begin(), keys.end());
    if (!tmux(found->pane.socket, std::move(args)))
        return std::nullopt;
    return found->description;
}

std::optional<std::string> TmuxBackend::focus(const std::string& cwd, const AgentIdentity& agent) {
    const auto found = findPane(cwd, agent, TerminalTargetPicker::Purpose::focus);
    if (!found)
        return std::nullopt;
    const Pane* pane = &found->pane;
    if (!tmux(pane->socket, {"select-window", "-t", pane->windowId}) ||
        !tmux(pane->socket, {"select-pane", "-t", pane->id})) {
        return std::nullopt;
    }
    // The attached client shows the pane's session too; with no client attached there is nothing to
    // switch, and the pane is still the one that shows when someone attaches.
    tmux(pane->socket, {"switch-client", "-t", pane->id});
    return found->description;
}

}  // namespace kestrine
