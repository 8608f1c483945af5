#include "core/setup/Doctor.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/setup/ClaudeSettingsFile.h"
#include "core/setup/HookInstaller.h"
#include "core/terminal/KittyBackend.h"
#include "core/util/AtomicFile.h"
#include "core/util/Paths.h"

namespace kestrine {
namespace {

using nlohmann::json;
using Verdict = Doctor::Verdict;

// The permission mode Claude Code starts in: the local settings win over the user's.
std::string permissionMode() {
    std::string mode = "default";
    for (const ClaudeSettingsFile& file : {ClaudeSettingsFile::user(), ClaudeSettingsFile::local()}) {
        const std::optional<json> settings = file.readIfValid();
        if (!settings)
            continue;
        const auto permissions = settings->find("permissions");
        if (permissions == settings->end() || !permissions->is_object())
            continue;
        const auto found = permissions->find("defaultMode");
        if (found != permissions->end() && found->is_string())
            mode = found->get<std::string>();
    }
    return mode;
}

Doctor::Finding modeFinding(const std::string& mode) {
    const std::string topic = "Permission mode";
    if (mode == "default")
        return {topic, Verdict::ok, "default: every tool that needs permission asks in the panel", ""};
    if (mode == "acceptEdits")
        return {topic, Verdict::ok, "acceptEdits: file edits run without asking; other tools ask in the panel", ""};
    if (mode == "plan")
        return {topic, Verdict::ok, "plan: the agent plans first; its plan and later tools ask in the panel", ""};
    if (mode == "auto")
        return {topic, Verdict::info,
                "auto: Claude Code decides alone which tools run; those requests never reach the panel", ""};
    if (mode == "bypassPermissions")
        return {topic, Verdict::needsFix, "bypassPermissions: nothing asks; the panel gets no permission requests",
                "set \"defaultMode\" under \"permissions\" in ~/.claude/settings.json to \"default\""};
    return {topic, Verdict::info, mode + ": a mode this version of Kestrine does not know", ""};
}

}  // namespace

std::vector<Doctor::Finding> Doctor::examine(const Machine& machine) {
    std::vector<Finding> findings;
    findings.push_back(machine.serverAnswers()
                           ? Finding{"Hook server", Verdict::ok, "Kestrine answers on 127.0.0.1:19485", ""}
                           : Finding{"Hook server", Verdict::needsFix, "nothing answers on 127.0.0.1:19485",
                                     "start Kestrine (run kestrine, or make run in its folder)"});
    findings.push_back(HookInstaller::isInstalled()
                           ? Finding{"Hooks", Verdict::ok, "installed in ~/.claude/settings.json with the current token", ""}
                           : Finding{"Hooks", Verdict::needsFix,
                                     "not installed, or installed with a token that is no longer the current one",
                                     "kestrine hooks install"});
    findings.push_back(modeFinding(permissionMode()));

    if (!machine.installed("tmux")) {
        findings.push_back({"tmux", Verdict::info, "not installed", ""});
    } else {
        const std::size_t servers = machine.tmuxServers();
        findings.push_back({"tmux", Verdict::ok,
                            "answers reach agents in tmux panes (" + std::to_string(servers) + " server" +
                                (servers == 1 ? "" : "s") + " running now)",
                            ""});
    }
    if (!machine.installed("kitty")) {
        findings.push_back({"kitty", Verdict::info, "not installed", ""});
    } else {
        Status unreadable = Status::success();
        const std::optional<std::string> conf = AtomicFile::read(machine.kittyConfig, &unreadable);
        if (!unreadable.ok())
            findings.push_back({"kitty", Verdict::needsFix,
                                unreadable.message() + ": answers cannot reach agents in kitty",
                                "make " + machine.kittyConfig.string() + " a regular file with " +
                                    KittyBackend::settingsNeeded + ", then restart kitty"});
        else
            findings.push_back(
                kittyListens(conf.value_or(""))
                    ? Finding{"kitty", Verdict::ok,
                              "answers reach agents in kitty windows (remote control on)", ""}
                    : Finding{"kitty", Verdict::needsFix,
                              "remote control is off in " + machine.kittyConfig.string() +
                                  ": answers cannot reach agents in kitty",
                              std::string("add ") + KittyBackend::settingsNeeded + ", then restart kitty"});
    }
    findings.push_back(machine.installed("wezterm")
                           ? Finding{"WezTerm", Verdict::ok, "answers reach agents in WezTerm panes", ""}
                           : Finding{"WezTerm", Verdict::info, "not installed", ""});

    if (machine.display) {
        findings.push_back({"Other terminals", Verdict::ok,
                            "X11 (" + *machine.display +
                                "): answers are typed into other terminals' windows (GNOME Terminal, Konsole, xterm, "
                                "...) once the window has the keyboard",
                            ""});
    } else if (machine.waylandDisplay) {
        findings.push_back({"Other terminals", Verdict::needsFix,
                            "Wayland: one program cannot type into another's window",
                            "run the agent inside tmux, kitty or WezTerm"});
    } else {
        findings.push_back({"Other terminals", Verdict::info, "no display: only terminals reached without one", ""});
    }
    return findings;
}

bool Doctor::kittyListens(const std::string& kittyConf) {
    bool allowed = false, listening = false;
    std::istringstream lines(kittyConf);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string key, value;
        if (!(words >> key) || key.front() == '#')
            continue;
        words >> value;
        // A later line overrides an earlier one, as kitty reads them.
        if (key == "allow_remote_control")
            allowed = value == "yes" || value == "y" || value == "true" || value == "socket" || value == "socket-only";
        else if (key == "listen_on")
            listening = value.rfind("unix:", 0) == 0;
    }
    return allowed && listening;
}

std::filesystem::path Doctor::kittyConfigPath() {
    if (const char* folder = std::getenv("KITTY_CONFIG_DIRECTORY"); folder && *folder)
        return std::filesystem::path(folder) / "kitty.conf";
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::filesystem::path(config) / "kitty" / "kitty.conf";
    return Paths::home() / ".config" / "kitty" / "kitty.conf";
}

}  // namespace kestrine
