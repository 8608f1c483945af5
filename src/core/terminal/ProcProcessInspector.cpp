#include "core/terminal/ProcProcessInspector.h"

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/util/ProcNetTcp.h"

namespace kestrine {
namespace fs = std::filesystem;
namespace {

// Process ids present in /proc, ascending.
std::vector<int> processIds() {
    std::vector<int> pids;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        int pid = 0;
        auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (ec == std::errc() && end == name.data() + name.size() && pid > 0)
            pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What /proc/PID/stat says of the process's parent and terminal: tty_nr (0 without one), its own
// process group and the terminal's foreground group. The command name in parentheses may itself
// contain spaces and parentheses, so the fields are counted after the last ')'.
struct TerminalFields {
    long parent = 0;
    unsigned long ttyNr = 0;
    long processGroup = 0;
    long foregroundGroup = 0;
};

std::optional<TerminalFields> terminalFields(int pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long ppid = 0, pgrp = 0, session = 0, tpgid = 0;
    long long ttyNr = 0;
    if (!(fields >> state >> ppid >> pgrp >> session >> ttyNr >> tpgid))
        return std::nullopt;
    return TerminalFields{ppid, static_cast<unsigned long>(ttyNr), pgrp, tpgid};
}

// The kernel packs tty_nr as minor bits 0-7 and 20-31, major bits 8-19.
unsigned terminalMajor(unsigned long nr) {
    return (nr >> 8) & 0xfff;
}
unsigned terminalMinor(unsigned long nr) {
    return (nr & 0xff) | ((nr >> 12) & 0xfff00);
}

// Device numbers as the Linux C library lays them out in st_rdev (what major() and minor() of
// <sys/sysmacros.h> decode; that header exists on Linux only, and this reader runs on Linux only).
unsigned deviceMajor(dev_t dev) {
    const auto d = static_cast<unsigned long long>(dev);
    return static_cast<unsigned>(((d >> 8) & 0xfff) | ((d >> 32) & ~0xfffULL));
}
unsigned deviceMinor(dev_t dev) {
    const auto d = static_cast<unsigned long long>(dev);
    return static_cast<unsigned>((d & 0xff) | ((d >> 12) & ~0xffULL));
}

std::optional<std::string> devicePath(unsigned long nr) {
    const unsigned major = terminalMajor(nr), minor = terminalMinor(nr);
    // Unix98 pseudo-terminals: majors 136-143 number /dev/pts/N consecutively.
    if (major >= 136 && major <= 143)
        return "/dev/pts/" + std::to_string((major - 136) * 256 + minor);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/dev", error)) {
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
            deviceMajor(info.st_rdev) == major && deviceMinor(info.st_rdev) == minor) {
            return entry.path().string();
        }
    }
    return std::nullopt;
}

std::string linkTarget(const fs::path& link) {
    std::error_code error;
    fs::path target = fs::read_symlink(link, error);
    return error ? std::string() : target.string();
}

std::string firstWord(const std::string& cmdline) {
    return cmdline.substr(0, cmdline.find('\0'));
}

std::string withoutTrailingNewline(std::string text) {
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// An address and port as the socket tables hold them.
std::optional<ProcNetTcp::Endpoint> tableEndpoint(const std::string& address, unsigned short port) {
    ProcNetTcp::Endpoint endpoint;
    endpoint.port = port;
    if (::inet_pton(AF_INET, address.c_str(), endpoint.address.data()) == 1)
        return endpoint;
    endpoint.v6 = true;
    if (::inet_pton(AF_INET6, address.c_str(), endpoint.address.data()) == 1)
        return endpoint;
    return std::nullopt;
}

bool ownedByUser(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && info.st_uid == ::getuid();
}

}  // namespace

std::optional<int> ProcProcessInspector::firstProcessHolding(const std::string& path) const {
    struct stat wanted {};
    if (path.empty() || ::stat(path.c_str(), &wanted) != 0)
        return std::nullopt;
    for (int pid : processIds()) {
        std::error_code error;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
            struct stat open {};
            if (::stat(fd.path().c_str(), &open) == 0 && open.st_dev == wanted.st_dev &&
                open.st_ino == wanted.st_ino) {
                return pid;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> ProcProcessInspector::terminalOf(int pid) const {
    const auto fields = terminalFields(pid);
    if (!fields || fields->ttyNr == 0)
        return std::nullopt;
    return devicePath(fields->ttyNr);
}

std::vector<ProcessInspector::Process> ProcProcessInspector::processesOn(const std::string& tty) const {
    std::vector<Process> found;
    struct stat device {};
    if (tty.empty() || ::stat(tty.c_str(), &device) != 0 || !S_ISCHR(device.st_mode))
        return found;
    for (int pid : processIds()) {
        const auto fields = terminalFields(pid);
        if (!fields || fields->ttyNr == 0 || terminalMajor(fields->ttyNr) != deviceMajor(device.st_rdev) ||
            terminalMinor(fields->ttyNr) != deviceMinor(device.st_rdev)) {
            continue;
        }
        const std::string base = "/proc/" + std::to_string(pid);
        found.push_back(Process{pid, withoutTrailingNewline(readFile(base + "/comm")),
                                firstWord(readFile(base + "/cmdline")), linkTarget(base + "/cwd"),
                                fields->processGroup == fields->foregroundGroup});
    }
    return found;
}

std::optional<int> ProcProcessInspector::processAtOtherEnd(const Connection& connection) const {
    const auto peer = tableEndpoint(connection.peerAddress, connection.peerPort);
    const auto local = tableEndpoint(connection.localAddress, connection.localPort);
    if (!peer || !local || peer->v6 != local->v6)
        return std::nullopt;
    // The other end's socket is the one whose own address is our peer's and whose remote is us.
    for (const ProcNetTcp::Row& row :
         ProcNetTcp::parse(readFile(peer->v6 ? "/proc/net/tcp6" : "/proc/net/tcp"))) {
        if (row.local != *peer || row.remote != *local)
            continue;
        // Another user's process is never trusted to say where an agent runs.
        if (row.uid != ::getuid() || row.inode == 0)
            return std::nullopt;
        return ownerOf("socket:[" + std::to_string(row.inode) + "]");
    }
    return std::nullopt;
}

std::optional<int> ProcProcessInspector::ownerOf(const std::string& socket) const {
    const auto holds = [&](int pid) {
        const fs::path base = "/proc/" + std::to_string(pid);
        if (pid == ::getpid() || !ownedByUser(base))
            return false;
        std::error_code error;
        for (const auto& fd : fs::directory_iterator(base / "fd", error)) {
            if (linkTarget(fd.path()) == socket)
                return true;
        }
        return false;
    };
    std::deque<int> recent;
    {
        const std::lock_guard lock(mutex_);
        recent = recentOwners_;
    }
    std::optional<int> owner;
    for (int pid : recent) {
        if (holds(pid)) {
            owner = pid;
            break;
        }
    }
    if (!owner) {
        for (int pid : processIds()) {
            if (std::find(recent.begin(), recent.end(), pid) == recent.end() && holds(pid)) {
                owner = pid;
                break;
            }
        }
    }
    if (owner) {
        const std::lock_guard lock(mutex_);
        recentOwners_.erase(std::remove(recentOwners_.begin(), recentOwners_.end(), *owner), recentOwners_.end());
        recentOwners_.push_front(*owner);
        if (recentOwners_.size() > rememberedOwners) recentOwners_.pop_back();
    }
    return owner;
}

std::optional<int> ProcProcessInspector::parentOf(int pid) {
    const auto fields = terminalFields(pid);
    if (!fields || fields->parent <= 1)
        return std::nullopt;
    return static_cast<int>(fields->parent);
}

std::size_t ProcProcessInspector::childCount(int pid) {
    const std::vector<int> pids = processIds();
    return static_cast<std::size_t>(std::count_if(pids.begin(), pids.end(), [&](int child) {
        const auto fields = terminalFields(child);
        return fields && fields->parent == pid;
    }));
}

std::map<std::string, std::string> ProcProcessInspector::environmentOf(int pid) const {
    std::map<std::string, std::string> environment;
    const std::string block = readFile("/proc/" + std::to_string(pid) + "/environ");
    std::size_t start = 0;
    while (start < block.size()) {
        std::size_t end = block.find('\0', start);
        if (end == std::string::npos)
            end = block.size();
        const std::string entry = block.substr(start, end - start);
        const std::size_t equals = entry.find('=');
        if (equals != std::string::npos && equals > 0)
            environment.emplace(entry.substr(0, equals), entry.substr(equals + 1));
        start = end + 1;
    }
    return environment;
}

}  // namespace kestrine
