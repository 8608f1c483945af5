#pragma once

#include <filesystem>
#include <string>

namespace kestrine {

// Where the user's files live. Everything derives from the environment so that tests can point
// $HOME and $XDG_CONFIG_HOME at a temporary folder.
class Paths {
public:
    static std::filesystem::path home();
    // $XDG_CONFIG_HOME/kestrine, or ~/.config/kestrine when the variable is unset or empty.
    static std::filesystem::path configDir();
    // ~/.claude, the folder of Claude Code's user settings.
    static std::filesystem::path claudeDir();
    // Whether `path` itself (not what a link points to) belongs to this user and is a socket, or a
    // folder: a socket or folder made by someone else could lead us to a program another user runs.
    static bool isOwnSocket(const std::filesystem::path& path);
    static bool isOwnFolder(const std::filesystem::path& path);
    // Whether the abstract Unix socket `name` (no file, so no owner to look at) is served by a process
    // of this user, as the kernel reports the listener's credentials on a connection to it.
    static bool isOwnAbstractSocket(const std::string& name);
};

}  // namespace kestrine
