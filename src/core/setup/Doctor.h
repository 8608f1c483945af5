#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/util/PortHolder.h"

namespace kestrine {

// What `kestrine doctor` finds on this machine: whether Kestrine can hear Claude Code and reach each
// kind of terminal the agent may run in, and for whatever stands in the way, the fix in plain words.
class Doctor {
public:
    enum class Verdict { ok, needsFix, info };

    struct Finding {
        std::string topic;  // "Hook server", "kitty", ...
        Verdict verdict = Verdict::info;
        std::string text;
        std::string fix;  // empty unless the verdict is needsFix
        bool operator==(const Finding&) const = default;
    };

    // What the findings are drawn from; current() describes this machine.
    struct Machine {
        std::function<bool(const std::string& program)> installed;  // found on $PATH
        unsigned short port = 19485;                                // the hook port in use
        std::function<PortHolder()> portHolder;                     // who listens on it
        std::function<bool()> serverAnswers;       // Kestrine answers its health check; asked only of our own
        std::function<std::size_t()> tmuxServers;  // the user's running tmux servers
        std::optional<std::string> display;        // $DISPLAY
        std::optional<std::string> waylandDisplay;  // $WAYLAND_DISPLAY
        std::filesystem::path kittyConfig;          // the user's kitty.conf
    };

    static std::vector<Finding> examine(const Machine& machine);

    // Whether kitty.conf lets another program drive kitty's windows: remote control switched on and
    // a Unix socket to listen on.
    static bool kittyListens(const std::string& kittyConf);
    // kitty.conf as kitty finds it: $KITTY_CONFIG_DIRECTORY, then $XDG_CONFIG_HOME/kitty, then
    // ~/.config/kitty.
    static std::filesystem::path kittyConfigPath();
};

}  // namespace kestrine
