#include "core/terminal/LsofProcessInspector.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <sstream>

#include "core/util/ProcessRunner.h"
#include "core/util/Text.h"

namespace kestrine {
namespace {

std::string trimmedOutput(const std::vector<std::string>& argv) {
    ProcessRunner::Result result = ProcessRunner::run(argv);
    return result.launched ? Text::trimWhitespaceAndNewlines(result.output) : std::string();
}

// lsof -t prints one process id per line.
std::vector<int> processIdsHolding(const std::string& path) {
    std::vector<int> pids;
    // An absolute path can never be taken for one of lsof's options.
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(path, error).string();
    if (error || absolute.empty())
        return pids;
    std::istringstream lines(trimmedOutput({"lsof", "-t", absolute}));
    for (std::string line; std::getline(lines, line);) {
        int pid = 0;
        auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), pid);
        if (ec == std::errc() && end == line.data() + line.size() && pid > 0)
            pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::string processCwd(int pid) {
    // -F n prints the name field of each file on a line of its own, prefixed with "n".
    std::istringstream lines(trimmedOutput({"lsof", "-a", "-d", "cwd", "-Fn", "-p", std::to_string(pid)}));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.front() == 'n')
            return line.substr(1);
    }
    return {};
}

}  // namespace

std::optional<int> LsofProcessInspector::firstProcessHolding(const std::string& path) const {
    if (path.empty())
        return std::nullopt;
    const std::vector<int> pids = processIdsHolding(path);
    if (pids.empty())
        return std::nullopt;
    return pids.front();
}

std::optional<std::string> LsofProcessInspector::terminalOf(int pid) const {
    const std::string tty = trimmedOutput({"ps", "-o", "tty=", "-p", std::to_string(pid)});
    // ps shows "?" (Linux) or "??" (BSD) for a process without a terminal.
    if (tty.empty() || tty.find_first_not_of('?') == std::string::npos)
        return std::nullopt;
    return "/dev/" + tty;
}

std::vector<ProcessInspector::Process> LsofProcessInspector::processesOn(const std::string& tty) const {
    std::vector<Process> found;
    if (tty.empty())
        return found;
    for (int pid : processIdsHolding(tty)) {
        // Holding the device open is not the same as having it as controlling terminal.
        if (terminalOf(pid) != tty)
            continue;
        const std::string id = std::to_string(pid);
        const std::string command = trimmedOutput({"ps", "-o", "args=", "-p", id});
        // ps marks the members of the terminal's foreground process group with "+" in its state.
        const std::string state = trimmedOutput({"ps", "-o", "stat=", "-p", id});
        found.push_back(Process{pid, trimmedOutput({"ps", "-o", "comm=", "-p", id}),
                                command.substr(0, command.find(' ')), processCwd(pid),
                                state.find('+') != std::string::npos});
    }
    return found;
}

std::optional<int> LsofProcessInspector::processAtOtherEnd(const Connection& connection) const {
    // lsof lists every socket with that address at either end: ours is among them and is skipped.
    // -u keeps only this user's processes; -a makes both conditions apply.
    const bool v6 = connection.peerAddress.find(':') != std::string::npos;
    const std::string endpoint = "TCP@" + (v6 ? "[" + connection.peerAddress + "]" : connection.peerAddress) +
                                 ":" + std::to_string(connection.peerPort);
    std::istringstream lines(
        trimmedOutput({"lsof", "-nP", "-a", "-u", std::to_string(::getuid()), "-i", endpoint, "-Fp"}));
    std::optional<int> lowest;
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 2 || line.front() != 'p')
            continue;
        int pid = 0;
        auto [end, ec] = std::from_chars(line.data() + 1, line.data() + line.size(), pid);
        if (ec == std::errc() && end == line.data() + line.size() && pid > 0 && pid != ::getpid() &&
            (!lowest || pid < *lowest)) {
            lowest = pid;
        }
    }
    return lowest;
}

std::map<std::string, std::string> LsofProcessInspector::environmentOf(int) const {
    // ps shows another process's environment only run together with its command line, where a value
    // cannot be told apart from an argument; the identity then rests on the process and its terminal.
    return {};
}

std::optional<int> LsofProcessInspector::parentOf(int pid) const {
    const std::string text = trimmedOutput({"ps", "-o", "ppid=", "-p", std::to_string(pid)});
    int parent = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parent);
    if (ec != std::errc() || end != text.data() + text.size() || parent <= 1)
        return std::nullopt;
    return parent;
}

std::size_t LsofProcessInspector::childCount(int pid) const {
    // Every process's parent, one a line: the children are the lines that name `pid`.
    std::istringstream lines(trimmedOutput({"ps", "-A", "-o", "ppid="}));
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line);) {
        if (Text::trimWhitespaceAndNewlines(line) == std::to_string(pid))
            ++count;
    }
    return count;
}

}  // namespace kestrine
