/*
 * Acts on one WezTerm pane by running the wezterm program. Each action first has paneOf settle
 * which pane it may use, then hands its command to cli, which adds the program name and the
 * agent's socket. The pane is looked up anew for every action, as nothing about it is kept between
 * calls. Success gives a description of the pane, and a refused pane or a failed command gives
 * nothing.
 */
#include "core/terminal/WezTermBackend.h"

#include <cstdint>
#include <nlohmann/json.hpp>

#include "core/terminal/TerminalKeys.h"
#include "core/util/BoundedJson.h"
#include "core/util/Log.h"
#include "core/util/Paths.h"

namespace kestrine {

WezTermBackend::WezTermBackend(std::shared_ptr<const ProcessInspector> processes, std::string program)
    : processes_(std::move(processes)), program_(std::move(program)) {}

// The checks run from cheap to costly: the agent's own fields, the socket's owner, the device, and
// only then a wezterm process. The socket has to be checked before the listing, because cli passes
// it on to the program it starts.
std::optional<std::string> WezTermBackend::paneOf(const std::string& cwd, const AgentIdentity& agent,
                                                  TerminalTargetPicker::Purpose purpose) const {
    if (!agent.weztermPane || agent.tmuxPane)
        return std::nullopt;
    const std::string pane = *agent.weztermPane;
    // Another user's socket would hand the answer to a WezTerm that user runs.
    if (agent.weztermSocket && !Paths::isOwnSocket(*agent.weztermSocket)) {
        Log::line("[WezTermBackend] not using " + *agent.weztermSocket + ": not a socket of this user");
        return std::nullopt;
    }
    // Further down agent.tty is dereferenced without a test of its own, so an agent without a
    // device has to be refused by this point.
    if (const auto refusal = TerminalTargetPicker::refusalOnDevice(*processes_, agent.tty, cwd, purpose)) {
        Log::line("[WezTermBackend] pane " + pane + " not used: " + *refusal);
        return std::nullopt;
    }
    // WEZTERM_PANE is passed on to whatever a program started in a pane starts (an IDE and the agents
    // it runs): the pane must be on the agent's own device.
    const ProcessRunner::Result listing = cli(agent, {"list", "--format", "json"});
    // A failed listing and a listing without the pane both leave this empty. The reasons below are
    // therefore tested in order, so that the log tells the two apart and the device is
    // dereferenced only when there is one.
    const std::optional<std::string> device =
        listing.succeeded() ? ttyOf(listing.output, pane) : std::nullopt;
    std::string refusal;
    if (!listing.succeeded())
        refusal = "WezTerm did not list its panes";
    else if (!device)
        refusal = "WezTerm does not say which device it is on";
    else if (*device != *agent.tty)
        refusal = "it is on " + *device + ", the agent on " + *agent.tty;
    if (!refusal.empty()) {
        Log::line("[WezTermBackend] pane " + pane + " not used: " + refusal);
        return std::nullopt;
    }
    return pane;
}

std::optional<std::string> WezTermBackend::ttyOf(const std::string& listing, const std::string& pane) {
    const std::optional<nlohmann::json> panes = BoundedJson::parse(listing);
    if (!panes || !panes->is_array())
        return std::nullopt;
    for (const nlohmann::json& entry : *panes) {
        if (!entry.is_object())
            continue;
        const auto id = entry.find("pane_id");
        // The number is compared in its decimal spelling, so pane "7" matches 7 and "07" matches
        // nothing. Ids that are negative, fractional or strings are passed over.
        if (id == entry.end() || !id->is_number_unsigned() ||
            std::to_string(id->get<std::uint64_t>()) != pane)
            continue;
        // The first entry with the right id decides: if it names no device, the search ends there
        // with nothing.
        const auto tty = entry.find("tty_name");
        return tty != entry.end() && tty->is_string() ? std::optional<std::string>(tty->get<std::string>())
                                                      : std::nullopt;
    }
    return std::nullopt;
}

ProcessRunner::Result WezTermBackend::cli(const AgentIdentity& agent, std::vector<std::string> args,
                                          const std::optional<std::string>& input) const {
    // Goes in front of the caller's arguments, so {"list", "--format", "json"} runs as wezterm cli
    // list --format json.
    args.insert(args.begin(), {program_, "cli"});
    // The WezTerm the agent runs in, when it said which: another one may be running too.
    ProcessRunner::Environment environment;
    if (agent.weztermSocket)
        environment.emplace_back("WEZTERM_UNIX_SOCKET", *agent.weztermSocket);
    return ProcessRunner::run(args, input, std::chrono::seconds(10), environment);
}

std::optional<std::string> WezTermBackend::sendText(const std::string& text, const std::string& cwd,
                                                    const AgentIdentity& agent) {
    const auto pane = paneOf(cwd, agent, TerminalTargetPicker::Purpose::typing);
    if (!pane)
        return std::nullopt;
    // An empty text skips the paste, which leaves a bare press of Enter. If that fails, nothing
    // has reached the pane, so the result is nothing and not "Enter failed".
    if (!text.empty() && !cli(agent, {"send-text", "--pane-id", *pane}, text).succeeded())
        return std::nullopt;
    // The carriage return is sent apart from the text and with --no-paste: inside a bracketed
    // paste the program would take it as part of the text and not as the Enter key.
    const std::string description = "WezTerm pane " + *pane;
    // Once text is in the pane, report it as taken even if Enter fails, so that no other terminal
    // types it a second time.
    if (!cli(agent, {"send-text", "--pane-id", *pane, "--no-paste"}, std::string("\r")).succeeded())
        return text.empty() ? std::nullopt : std::optional<std::string>(description + ", Enter failed");
    return description;
}

std::optional<std::string> WezTermBackend::paste(const std::string& text, const std::string& cwd,
                                                 const AgentIdentity& agent) {
    // Unlike sendText, an empty text still runs the command here, and no Enter follows.
    const auto pane = paneOf(cwd, agent, TerminalTargetPicker::Purpose::typing);
    if (!pane || !cli(agent, {"send-text", "--pane-id", *pane}, text).succeeded())
        return std::nullopt;
    return "WezTerm pane " + *pane;
}

std::optional<std::string> WezTermBackend::sendKeys(const std::vector<std::string>& keys,
                                                    const std::string& cwd, const AgentIdentity& agent) {
    // Translated before the pane is looked up, so a list that has no bytes is refused without
    // starting a process. An empty list is refused too, but without a log line.
    const auto bytes = TerminalKeys::inputBytes(keys);
    if (keys.empty() || !bytes) {
        if (!keys.empty())
            Log::line("[WezTermBackend] refused to send keys: \"" + TerminalKeys::describe(keys) + "\"");
        return std::nullopt;
    }
    const auto pane = paneOf(cwd, agent, TerminalTargetPicker::Purpose::typing);
    if (!pane || !cli(agent, {"send-text", "--pane-id", *pane, "--no-paste"}, *bytes).succeeded())
        return std::nullopt;
    return "WezTerm pane " + *pane;
}

std::optional<std::string> WezTermBackend::focus(const std::string& cwd, const AgentIdentity& agent) {
    // The purpose goes through to refusalOnDevice, which is told that the pane is to be shown and
    // not typed into.
    const auto pane = paneOf(cwd, agent, TerminalTargetPicker::Purpose::focus);
    if (!pane || !cli(agent, {"activate-pane", "--pane-id", *pane}).succeeded())
        return std::nullopt;
    return "WezTerm pane " + *pane;
}

}  // namespace kestrine
