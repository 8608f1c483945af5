/*
 * Works out which terminal, pane or window an agent runs in, starting from its connection.
 * identify() has ProcessInspector find the process and read its terminal and environment, and
 * fromEnvironment() turns these into an identity. Environment values are free text, so each is
 * checked for its form before it is kept. A value that fails leaves its own field empty and the
 * rest of the identity stands.
 */
#include "core/terminal/AgentIdentityReader.h"

#include <algorithm>

#include "core/util/Paths.h"

namespace kestrine {
namespace {

// Accepts digits alone, without sign or blanks. Eighteen of them always fit a signed 64-bit
// integer.
bool isNumber(const std::string& text, std::size_t maxDigits = 18) {
    return !text.empty() && text.size() <= maxDigits &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An absolute path to a socket of this user: a server someone else runs could receive our text.
bool isUsersSocket(const std::string& path) {
    // A relative path is refused because it would be resolved against our working directory, not
    // the agent's.
    return !path.empty() && path.front() == '/' && path.size() < 4096 && Paths::isOwnSocket(path);
}

// A variable set to empty text gives an empty string, not nullopt; the checks below turn it away.
std::optional<std::string> valueOf(const std::map<std::string, std::string>& environment, const char* name) {
    const auto it = environment.find(name);
    if (it == environment.end())
        return std::nullopt;
    return it->second;
}

// `check` runs only on a value that is present.
template <typename Check>
std::optional<std::string> keepIf(const std::optional<std::string>& value, Check check) {
    return value && check(*value) ? value : std::nullopt;
}

}  // namespace

AgentIdentityReader::AgentIdentityReader(std::shared_ptr<const ProcessInspector> processes)
    : processes_(std::move(processes)) {}

std::optional<AgentIdentity> AgentIdentityReader::identify(
    const ProcessInspector::Connection& connection) const {
    const std::optional<int> pid = processes_->processAtOtherEnd(connection);
    if (!pid)
        return std::nullopt;
    // From here on there is always an identity, if only with the pid.
    return fromEnvironment(*pid, processes_->terminalOf(*pid), processes_->environmentOf(*pid));
}

AgentIdentity AgentIdentityReader::fromEnvironment(int pid, std::optional<std::string> tty,
                                                   const std::map<std::string, std::string>& environment) {
    AgentIdentity identity;
    identity.pid = pid;
    identity.tty = keepIf(tty, [](const std::string& device) {
        // The prefix alone would let "/dev/../tmp/x" through, hence the search for "..".
        return device.rfind("/dev/", 0) == 0 && device.find("..") == std::string::npos;
    });

    // TMUX is "socket,server pid,session number"; the pane only means something with its server.
    if (const auto tmux = valueOf(environment, "TMUX")) {
        // "/tmp/tmux-1000/default,4120,0" has its commas at 22 and 27, giving the socket, 4120 and
        // 0. With fewer than two commas `second` is npos and the value is skipped; a third comma
        // fails the number check.
        const std::size_t first = tmux->find(',');
        const std::size_t second = first == std::string::npos ? first : tmux->find(',', first + 1);
        if (second != std::string::npos && isUsersSocket(tmux->substr(0, first)) &&
            isNumber(tmux->substr(first + 1, second - first - 1)) && isNumber(tmux->substr(second + 1))) {
            const auto pane = keepIf(valueOf(environment, "TMUX_PANE"), [](const std::string& value) {
                return value.size() > 1 && value.front() == '%' && isNumber(value.substr(1));
            });
            // Socket and pane are set together or not at all. A pane reads like "%12"; a bare "%"
            // is refused.
            if (pane) {
                identity.tmuxSocket = tmux->substr(0, first);
                identity.tmuxPane = pane;
            }
        }
    }

    identity.kittyWindowId =
        keepIf(valueOf(environment, "KITTY_WINDOW_ID"), [](const std::string& v) { return isNumber(v); });
    // kitty listens on a socket file or on an abstract socket; a TCP address could be anyone's.
    identity.kittyListenOn = keepIf(valueOf(environment, "KITTY_LISTEN_ON"), [](const std::string& value) {
        // An abstract name has no file whose owner could be checked, so its form decides: at least
        // one character after "unix:@", all printable ASCII without blanks.
        if (value.rfind("unix:@", 0) == 0)
            return value.size() > 6 && value.size() < 108 &&
                   std::all_of(value.begin() + 6, value.end(), [](char c) { return c > ' ' && c < 0x7f; });
        return value.rfind("unix:", 0) == 0 && isUsersSocket(value.substr(5));
    });
    identity.weztermPane =
        keepIf(valueOf(environment, "WEZTERM_PANE"), [](const std::string& v) { return isNumber(v); });
    identity.weztermSocket = keepIf(valueOf(environment, "WEZTERM_UNIX_SOCKET"), isUsersSocket);
    // X window ids have 32 bits, at most 4294967295, which is ten digits; the length is limited,
    // not the value.
    identity.windowId =
        keepIf(valueOf(environment, "WINDOWID"), [](const std::string& v) { return isNumber(v, 10); });
    identity.termProgram = keepIf(valueOf(environment, "TERM_PROGRAM"), [](const std::string& value) {
        return !value.empty() && value.size() <= 64 && std::all_of(value.begin(), value.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                   c == '_' || c == '-' || c == '+';
        });
    });
    return identity;
}

}  // namespace kestrine
