/*
 * Builds the list of findings that tells whether the panel can receive requests and whether
 * answers can reach the agents' terminals. Facts about the system come through the Machine passed
 * in, while hooks, permission mode and kitty's configuration are read from files. Each check turns
 * what it learns into a topic, a verdict, a detail and, where something has to be done, a fix. The
 * checks do not depend on one another's results, so one problem does not hide the next, and
 * nothing here changes the system.
 */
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
    // The order is the precedence: local comes last and overwrites. With "plan" in the user's file
    // and "acceptEdits" in the local one, the result is "acceptEdits"; if the local file sets no
    // mode, "plan" stays.
    for (const ClaudeSettingsFile& file : {ClaudeSettingsFile::user(), ClaudeSettingsFile::local()}) {
        const std::optional<json> settings = file.readIfValid();
        // A missing or broken file is passed over, so it neither ends the search nor resets a mode
        // already found.
        if (!settings)
            continue;
        const auto permissions = settings->find("permissions");
        if (permissions == settings->end() || !permissions->is_object())
            continue;
        const auto found = permissions->find("defaultMode");
        // Anything but a string is ignored, since get<std::string>() would throw on it.
        if (found != permissions->end() && found->is_string())
            mode = found->get<std::string>();
    }
    return mode;
}

// Names are matched exactly. Only bypassPermissions calls for a fix; auto also keeps requests from
// the panel but is reported as information.
Doctor::Finding modeFinding(const std::string& mode) {
    const std::string topic = "Permission mode";
    if (mode == "default")
        return {topic, Verdict::ok, "default: every tool that needs permission asks in the panel", ""};
    if (mode == "acceptEdits")
        return {topic, Verdict::ok,
                "acceptEdits: file edits run without asking; other tools ask in the panel", ""};
    if (mode == "plan")
        return {topic, Verdict::ok, "plan: the agent plans first; its plan and later tools ask in the panel",
                ""};
    if (mode == "auto")
        return {topic, Verdict::info,
                "auto: Claude Code decides alone which tools run; those requests never reach the panel", ""};
    if (mode == "bypassPermissions")
        return {topic, Verdict::needsFix,
                "bypassPermissions: nothing asks; the panel gets no permission requests",
                "set \"defaultMode\" under \"permissions\" in ~/.claude/settings.json to \"default\""};
    // An unfamiliar mode is shown by name without judging it.
    return {topic, Verdict::info, mode + ": a mode this version of Kestrine does not know", ""};
}

// Only a listener of this user is asked whether it is Kestrine: another user's program on the port
// would be told nothing, and believed nothing.
Doctor::Finding serverFinding(const Doctor::Machine& machine) {
    const std::string topic = "Hook server";
    const std::string address = "127.0.0.1:" + std::to_string(machine.port);
    // Who holds the port is settled before anything is sent to it; serverAnswers() is called in
    // the ourUser case only.
    const PortHolder holder = machine.portHolder();
    switch (holder.kind) {
        case PortHolder::Kind::otherUser:
            return {topic, Verdict::needsFix,
                    holder.headline() + " (a program listening on " + holder.address +
                        "): hooks and their token would go to it, not to Kestrine",
                    "choose another Hook port in Kestrine's Settings > General (the preference "
                    "\"hookPort\"), then "
                    "restart Kestrine"};
        // Not knowing the owner is reported as a problem of its own rather than as a free port,
        // because another user's program could be listening.
        case PortHolder::Kind::unknown:
            return {topic, Verdict::needsFix,
                    "cannot read /proc/net/tcp to tell whose program listens on port " +
                        std::to_string(machine.port),
                    "run kestrine doctor where /proc is mounted and readable"};
        case PortHolder::Kind::ourUser:
            // Owning the listener is not enough, as any program of this user could hold the port;
            // it also has to answer as Kestrine.
            if (machine.serverAnswers())
                return {topic, Verdict::ok, "Kestrine answers on " + address, ""};
            return {topic, Verdict::needsFix,
                    "a program of yours listens on port " + std::to_string(machine.port) +
                        " but does not answer as Kestrine on " + address,
                    "stop that program, or choose another Hook port in Kestrine's Settings > General"};
        // Leaves the switch for the final return, which reports that nothing answers.
        case PortHolder::Kind::nobody:
            break;
    }
    return {topic, Verdict::needsFix, "nothing answers on " + address,
            "start Kestrine (run kestrine, or make run in its folder)"};
}

// The port matters as much as the token: hooks installed for another port count as outdated, and
// installing again is the fix for both outdated and absent hooks.
Doctor::Finding hooksFinding(unsigned short port) {
    switch (HookInstaller::state(port)) {
        case HookInstaller::State::current:
            return {"Hooks", Verdict::ok, "installed in ~/.claude/settings.json with the current token", ""};
        case HookInstaller::State::outdated:
            return {
                "Hooks", Verdict::needsFix,
                "installed with a token that is no longer the current one, or sending to an address other "
                "than " +
                    HookPort::baseAddress(port),
                "kestrine hooks install"};
        case HookInstaller::State::absent:
            break;
    }
    return {"Hooks", Verdict::needsFix, "not installed", "kestrine hooks install"};
}

}  // namespace

// Gives seven findings in a fixed order, since each branch below adds exactly one for its topic:
// server, hooks, mode, tmux, kitty, WezTerm and other terminals.
std::vector<Doctor::Finding> Doctor::examine(const Machine& machine) {
    std::vector<Finding> findings;
    findings.push_back(serverFinding(machine));
    findings.push_back(hooksFinding(machine.port));
    findings.push_back(modeFinding(permissionMode()));

    // A terminal program that is not installed is information, not a problem, as the user may well
    // work in another one.
    if (!machine.installed("tmux")) {
        findings.push_back({"tmux", Verdict::info, "not installed", ""});
    } else {
        // Zero servers is still ok, because tmux may be started later. The plural follows the
        // count: "0 servers", "1 server", "2 servers".
        const std::size_t servers = machine.tmuxServers();
        findings.push_back({"tmux", Verdict::ok,
                            "answers reach agents in tmux panes (" + std::to_string(servers) + " server" +
                                (servers == 1 ? "" : "s") + " running now)",
                            ""});
    }
    if (!machine.installed("kitty")) {
        findings.push_back({"kitty", Verdict::info, "not installed", ""});
    } else {
        // Tells a file that cannot be read from one that is missing. A missing file leaves the
        // status at success and `conf` empty, so it is judged as empty text, which means remote
        // control is off.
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

    // X11 is looked at first, so a session that has both displays set gets the X11 finding; the
    // Wayland advice is for sessions without an X11 display.
    if (machine.display) {
        findings.push_back(
            {"Other terminals", Verdict::ok,
             "X11 (" + *machine.display +
                 "): answers are typed into other terminals' windows (GNOME Terminal, Konsole, xterm, "
                 "...) once the window has the keyboard",
             ""});
    } else if (machine.waylandDisplay) {
        findings.push_back({"Other terminals", Verdict::needsFix,
                            "Wayland: one program cannot type into another's window",
                            "run the agent inside tmux, kitty or WezTerm"});
    } else {
        findings.push_back(
            {"Other terminals", Verdict::info, "no display: only terminals reached without one", ""});
    }
    return findings;
}

// Both settings are needed: permission for remote control and a socket to reach it through.
// "allow_remote_control yes" with "listen_on unix:/tmp/kitty" gives true, either line alone false.
bool Doctor::kittyListens(const std::string& kittyConf) {
    // Both start as false, so a setting the file does not mention counts as off.
    bool allowed = false, listening = false;
    std::istringstream lines(kittyConf);
    for (std::string line; std::getline(lines, line);) {
        // Splitting on whitespace drops indentation and repeated spaces, so "  listen_on
        // unix:/tmp/k" gives the same two words as the plain form.
        std::istringstream words(line);
        std::string key, value;
        // Skips blank lines and comments. The order of the tests matters: front() may only be
        // called once a word has been read, because it is undefined on an empty string.
        if (!(words >> key) || key.front() == '#')
            continue;
        // A key with nothing after it leaves `value` empty, which matches none of the accepted
        // values and so turns that setting off again.
        words >> value;
        // A later line overrides an earlier one, as kitty reads them.
        if (key == "allow_remote_control")
            allowed = value == "yes" || value == "y" || value == "true" || value == "socket" ||
                      value == "socket-only";
        else if (key == "listen_on")
            listening = value.rfind("unix:", 0) == 0;
    }
    // Decided only after the last line, since a later line may have switched either setting back.
    return allowed && listening;
}

// The first variable that is set and not empty wins, and an empty one counts as unset.
// KITTY_CONFIG_DIRECTORY is kitty's own folder, so "/k" gives /k/kitty.conf, while XDG_CONFIG_HOME
// is shared by many programs, so "/x" gives /x/kitty/kitty.conf. The file itself is not looked for
// here.
std::filesystem::path Doctor::kittyConfigPath() {
    if (const char* folder = std::getenv("KITTY_CONFIG_DIRECTORY"); folder && *folder)
        return std::filesystem::path(folder) / "kitty.conf";
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::filesystem::path(config) / "kitty" / "kitty.conf";
    return Paths::home() / ".config" / "kitty" / "kitty.conf";
}

}  // namespace kestrine
