/*
 * Turns a request to type, press keys or come to the front into runs of the kitty program, each
 * aimed at one checked window. The checks run from the identity's own values, through the socket's
 * owner and the terminal device, to kitty's listing of its windows, and stop at the first refusal.
 * They are repeated for each request, since nothing found is kept between calls. The command
 * runner reads the socket from the identity unchecked, so the window checks have to come first. A
 * returned string says where the input went; nothing means the request was not taken.
 */
#include "core/terminal/KittyBackend.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "core/terminal/AgentLineage.h"
#include "core/terminal/TerminalKeys.h"
#include "core/util/BoundedJson.h"
#include "core/util/Log.h"
#include "core/util/Paths.h"
#include "core/util/ProcessRunner.h"

namespace kestrine {
namespace {

using nlohmann::json;

// The markers a terminal puts around pasted text when the program asked for them.
std::string asPaste(const std::string& text) {
    // Text of one line goes as it is: "ls" stays "ls", while "a\nb" becomes ESC[200~, the two
    // lines, then ESC[201~.
    if (text.find('\n') == std::string::npos)
        return text;
    return "\x1b[200~" + text + "\x1b[201~";
}

}  // namespace

KittyBackend::KittyBackend(std::shared_ptr<const ProcessInspector> processes, std::string program)
    : processes_(std::move(processes)), program_(std::move(program)) {}

std::optional<std::string> KittyBackend::windowOf(const std::string& cwd, const AgentIdentity& agent,
                                                  TerminalTargetPicker::Purpose purpose) const {
    if (!agent.kittyWindowId || agent.tmuxPane)
        return std::nullopt;
    const std::string window = *agent.kittyWindowId;
    if (!agent.kittyListenOn) {
        Log::line("[KittyBackend] kitty window " + window +
                  " cannot be reached: its kitty does not listen; set " + settingsNeeded);
        return std::nullopt;
    }
    // A socket of another user would hand the answer to a kitty that user runs: a socket file must
    // be ours, and an abstract socket (which has no file) must be served by a process of ours.
    const std::string& listenOn = *agent.kittyListenOn;
    // The prefix is cut off before the check: "unix:@kitty-42" is looked up as the abstract name
    // "kitty-42", "unix:/tmp/k" as the path "/tmp/k". Whatever is not abstract is taken to start
    // with "unix:".
    const bool own = listenOn.rfind("unix:@", 0) == 0 ? Paths::isOwnAbstractSocket(listenOn.substr(6))
                                                      : Paths::isOwnSocket(listenOn.substr(5));
    if (!own) {
        Log::line("[KittyBackend] not using " + listenOn + ": not a socket of this user");
        return std::nullopt;
    }
    if (const auto refusal = TerminalTargetPicker::refusalOnDevice(*processes_, agent.tty, cwd, purpose)) {
        Log::line("[KittyBackend] kitty window " + window + " not used: " + *refusal);
        return std::nullopt;
    }
    // Comes last because it starts a kitty process, and only after the socket's owner is checked,
    // because it already talks to that socket.
    if (const auto refusal = notTheAgents(agent)) {
        Log::line("[KittyBackend] kitty window " + window + " not used: " + *refusal);
        return std::nullopt;
    }
    // This is kitty's match expression: window 7 becomes "id:7", which the callers pass to
    // --match.
    return "id:" + window;
}

std::optional<std::string> KittyBackend::notTheAgents(const AgentIdentity& agent) const {
    // KITTY_WINDOW_ID and KITTY_LISTEN_ON are passed on to whatever a program started in a kitty
    // window starts (an IDE and the agents it runs): the window must show the agent itself.
    if (agent.pid <= 0)
        return "the agent's process is not known";
    // Asks through the same socket that the later command uses, so window ids in the listing and
    // in the command belong to the same kitty.
    const auto listing = remote(agent, {"ls"});
    if (!listing)
        return "kitty did not list its windows";
    const auto foreground = foregroundOf(*listing, *agent.kittyWindowId);
    if (!foreground)
        return "kitty does not list it";
    const AgentLineage lineage = AgentLineage::of(*processes_, agent.pid, *agent.tty);
    // One shared process is enough. With agent 500 started by shell 400 on the same device, a
    // foreground of 500 or 400 passes and one of only 900 is refused. An empty foreground is
    // refused too, since none_of is true for an empty list.
    if (std::none_of(foreground->begin(), foreground->end(), [&](int pid) { return lineage.holds(pid); }))
        return "its foreground shows neither the agent nor what started it on " + *agent.tty;
    return std::nullopt;
}

// Walks kitty's nesting of system windows, tabs and windows. An empty list means the window was
// found without a usable process id; nothing means it was not found.
std::optional<std::vector<int>> KittyBackend::foregroundOf(const std::string& listing,
                                                           const std::string& windowId) {
    const std::optional<json> osWindows = BoundedJson::parse(listing);
    if (!osWindows || !osWindows->is_array())
        return std::nullopt;
    // Gives null for a missing key or another type, which the loops below treat as an empty list.
    // The pointer leads into the parsed listing, so it is valid only while osWindows lives.
    const auto arrayAt = [](const json& object, const char* key) -> const json* {
        if (!object.is_object())
            return nullptr;
        const auto found = object.find(key);
        return found != object.end() && found->is_array() ? &*found : nullptr;
    };
    for (const json& osWindow : *osWindows) {
        const json* tabs = arrayAt(osWindow, "tabs");
        for (std::size_t t = 0; tabs && t < tabs->size(); ++t) {
            const json* windows = arrayAt((*tabs)[t], "windows");
            for (std::size_t w = 0; windows && w < windows->size(); ++w) {
                const json& window = (*windows)[w];
                // On a value that is not an object, find gives end(), so such an entry is skipped.
                // Ids are compared as text: 7 matches "7" but not "07".
                const auto id = window.find("id");
                if (id == window.end() || !id->is_number_unsigned() ||
                    std::to_string(id->get<std::uint64_t>()) != windowId)
                    continue;
                std::vector<int> pids;
                if (const json* processes = arrayAt(window, "foreground_processes")) {
                    for (const json& process : *processes) {
                        // Ids of 2147483648 and above are dropped before the cast, as they do not
                        // fit in an int.
                        const auto pid = process.is_object() ? process.find("pid") : process.end();
                        if (pid != process.end() && pid->is_number_unsigned() &&
                            pid->get<std::uint64_t>() < (1u << 31))
                            pids.push_back(static_cast<int>(pid->get<std::uint64_t>()));
                    }
                }
                return pids;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> KittyBackend::remote(const AgentIdentity& agent, std::vector<std::string> args,
                                                const std::optional<std::string>& input) const {
    // After the insertion the command name stands at args[4], which the log line below relies on,
    // so args must hold at least the command. Input is left out of the log.
    args.insert(args.begin(), {program_, "@", "--to", *agent.kittyListenOn});
    ProcessRunner::Result result = ProcessRunner::run(args, input);
    if (result.succeeded())
        return std::move(result.output);
    Log::line("[KittyBackend] kitty at " + *agent.kittyListenOn + " refused \"" + args[4] +
              "\": remote control may be off; set " + settingsNeeded);
    return std::nullopt;
}

std::optional<std::string> KittyBackend::sendInput(const std::string& bytes, const std::string& cwd,
                                                   const AgentIdentity& agent) {
    const auto window = windowOf(cwd, agent, TerminalTargetPicker::Purpose::typing);
    // All bytes go in a single run, so there is no half-sent state to report as there is in
    // sendText.
    if (!window || !remote(agent, {"send-text", "--match", *window, "--stdin"}, bytes))
        return std::nullopt;
    return "kitty window " + *agent.kittyWindowId;
}

std::optional<std::string> KittyBackend::sendText(const std::string& text, const std::string& cwd,
                                                  const AgentIdentity& agent) {
    const auto window = windowOf(cwd, agent, TerminalTargetPicker::Purpose::typing);
    if (!window)
        return std::nullopt;
    // The text and Enter are separate runs: the closing paste marker has to arrive before the
    // carriage return, or the return would count as pasted text. Empty text skips this run and
    // only presses Enter.
    if (!text.empty() && !remote(agent, {"send-text", "--match", *window, "--stdin"}, asPaste(text)))
        return std::nullopt;
    const std::string description = "kitty window " + *agent.kittyWindowId;
    // Once text is in the window, report it as taken even if Enter fails, so that no other terminal
    // types it a second time.
    if (!remote(agent, {"send-text", "--match", *window, "--stdin"}, std::string("\r")))
        return text.empty() ? std::nullopt : std::optional<std::string>(description + ", Enter failed");
    return description;
}

std::optional<std::string> KittyBackend::paste(const std::string& text, const std::string& cwd,
                                               const AgentIdentity& agent) {
    // Sends no Enter, so the text is left for the user or a later call to submit.
    return sendInput(asPaste(text), cwd, agent);
}

std::optional<std::string> KittyBackend::sendKeys(const std::vector<std::string>& keys,
                                                  const std::string& cwd, const AgentIdentity& agent) {
    // Keys are translated before the window is looked up, so a refused list costs no kitty run and
    // sends nothing. An empty list is refused without a log line.
    const auto bytes = TerminalKeys::inputBytes(keys);
    if (keys.empty() || !bytes) {
        if (!keys.empty())
            Log::line("[KittyBackend] refused to send keys: \"" + TerminalKeys::describe(keys) + "\"");
        return std::nullopt;
    }
    return sendInput(*bytes, cwd, agent);
}

std::optional<std::string> KittyBackend::focus(const std::string& cwd, const AgentIdentity& agent) {
    // Passes its own purpose to the device check; the socket and foreground checks are the same as
    // for typing.
    const auto window = windowOf(cwd, agent, TerminalTargetPicker::Purpose::focus);
    if (!window || !remote(agent, {"focus-window", "--match", *window}))
        return std::nullopt;
    return "kitty window " + *agent.kittyWindowId;
}

}  // namespace kestrine
