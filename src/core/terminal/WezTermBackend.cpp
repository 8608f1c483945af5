#include "core/terminal/WezTermBackend.h"

#include "core/terminal/TerminalKeys.h"
#include "core/util/Log.h"
#include "core/util/Paths.h"

namespace kestrine {

WezTermBackend::WezTermBackend(std::shared_ptr<const ProcessInspector> processes, std::string program)
    : processes_(std::move(processes)), program_(std::move(program)) {}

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
    if (const auto refusal = TerminalTargetPicker::refusalOnDevice(*processes_, agent.tty, cwd, purpose)) {
        Log::line("[WezTermBackend] pane " + pane + " not used: " + *refusal);
        return std::nullopt;
    }
    return pane;
}

bool WezTermBackend::cli(const AgentIdentity& agent, std::vector<std::string> args,
                         const std::optional<std::string>& input) const {
    args.insert(args.begin(), {program_, "cli"});
    // The WezTerm the agent runs in, when it said which: another one may be running too.
    ProcessRunner::Environment environment;
    if (agent.weztermSocket)
        environment.emplace_back("WEZTERM_UNIX_SOCKET", *agent.weztermSocket);
    return ProcessRunner::run(args, input, std::chrono::seconds(10), environment).succeeded();
}

std::optional<std::string> WezTermBackend::sendText(const std::string& text, const std::string& cwd,
                                                    const AgentIdentity& agent) {
    const auto pane = paneOf(cwd, agent, TerminalTargetPicker::Purpose::typing);
    if (!pane)
        return std::nullopt;
    if (!text.empty() && !cli(agent, {"send-text", "--pane-id", *pane}, text))
        return std::nullopt;
    const std::string description = "WezTerm pane " + *pane;
    // Once text is in the pane, report it as taken even if Enter fails, so that no other terminal
    // types it a second time.
    if (!cli(agent, {"send-text", "--pane-id", *pane, "--no-paste"}, std::string("\r")))
        return text.empty() ? std::nullopt : std::optional<std::string>(description + ", Enter failed");
    return description;
}

std::optional<std::string> WezTermBackend::paste(const std::string& text, const std::string& cwd,
                                                 const AgentIdentity& agent) {
    const auto pane = paneOf(cwd, agent, TerminalTargetPicker::Purpose::typing);
    if (!pane || !cli(agent, {"send-text", "--pane-id", *pane}, text))
        return std::nullopt;
    return "WezTerm pane " + *pane;
}

std::optional<std::string> WezTermBackend::sendKeys(const std::vector<std::string>& keys, const std::string& cwd,
                                                    const AgentIdentity& agent) {
    const auto bytes = TerminalKeys::inputBytes(keys);
    if (keys.empty() || !bytes) {
        if (!keys.empty())
            Log::line("[WezTermBackend] refused to send keys: \"" + TerminalKeys::describe(keys) + "\"");
        return std::nullopt;
    }
    const auto pane = paneOf(cwd, agent, TerminalTargetPicker::Purpose::typing);
    if (!pane || !cli(agent, {"send-text", "--pane-id", *pane, "--no-paste"}, *bytes))
        return std::nullopt;
    return "WezTerm pane " + *pane;
}

std::optional<std::string> WezTermBackend::focus(const std::string& cwd, const AgentIdentity& agent) {
    const auto pane = paneOf(cwd, agent, TerminalTargetPicker::Purpose::focus);
    if (!pane || !cli(agent, {"activate-pane", "--pane-id", *pane}))
        return std::nullopt;
    return "WezTerm pane " + *pane;
}

}  // namespace kestrine
