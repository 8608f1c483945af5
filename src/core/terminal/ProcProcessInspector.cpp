/*
 * Answers questions about processes, their terminals and their connections from /proc, /dev and
 * the kernel's socket diagnostics. Terminal questions read the packed device number in a process's
 * stat file and match it with a device node. Connection questions go from the two addresses to a
 * socket's user and inode, then to the process with a descriptor for that inode. Processes may end
 * between two reads, so a file that cannot be read counts as empty and usually ends as no answer.
 * The one state shared between calls is a short list of recent socket owners, guarded by a mutex.
 */
#include "core/terminal/ProcProcessInspector.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/util/ProcNetTcp.h"

namespace kestrine {
namespace fs = std::filesystem;
namespace {

// Process ids present in /proc, ascending.
std::vector<int> processIds() {
    // The whole name must be a number, so "1234" is kept while "self" and "net" are not. The
    // ascending order makes a search that stops at the first match give the lowest id.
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
    // Reads until the end of the stream instead of asking for a size, because files in /proc
    // report a size of 0. A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<ProcProcessInspector::StatFields> terminalFields(int pid) {
    // For a process that has ended the text is empty, parseStat finds no closing parenthesis, and
    // the result is nothing.
    return ProcProcessInspector::parseStat(readFile("/proc/" + std::to_string(pid) + "/stat"));
}

// The kernel packs tty_nr as minor bits 0-7 and 20-31, major bits 8-19.
unsigned terminalMajor(unsigned long nr) {
    // For /dev/pts/3 the number is 34819 (0x8803): shifted by 8 it gives major 136, and its low
    // byte gives minor 3.
    return (nr >> 8) & 0xfff;
}
unsigned terminalMinor(unsigned long nr) {
    // The shift by 12 moves bits 20-31 down to bits 8-19, right above the low byte. Minor 300 is
    // packed as 0x2c in the low byte and 1 at bit 20, which gives 0x100 + 0x2c again.
    return (nr & 0xff) | ((nr >> 12) & 0xfff00);
}

// Device numbers as the Linux C library lays them out in st_rdev (what major() and minor() of
// <sys/sysmacros.h> decode; that header exists on Linux only, and this reader runs on Linux only).
unsigned deviceMajor(dev_t dev) {
    // The low 32 bits are laid out as in tty_nr; dev_t only adds higher bits. That is why numbers
    // decoded by the two pairs of functions can be compared.
    const auto d = static_cast<unsigned long long>(dev);
    return static_cast<unsigned>(((d >> 8) & 0xfff) | ((d >> 32) & ~0xfffULL));
}
unsigned deviceMinor(dev_t dev) {
    const auto d = static_cast<unsigned long long>(dev);
    return static_cast<unsigned>((d & 0xff) | ((d >> 12) & ~0xffULL));
}

std::optional<std::string> devicePath(unsigned long nr) {
    // Each of these majors covers 256 terminals, so major 137 with minor 5 is /dev/pts/261.
    const unsigned major = terminalMajor(nr), minor = terminalMinor(nr);
    // Unix98 pseudo-terminals: majors 136-143 number /dev/pts/N consecutively.
    if (major >= 136 && major <= 143)
        return "/dev/pts/" + std::to_string((major - 136) * 256 + minor);
    std::error_code error;
    // Other terminals, such as a console, are found by comparing numbers with the nodes directly
    // in /dev. lstat does not follow links, so a link like /dev/stdin is passed over and the real
    // node is named.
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
    // Also serves for descriptors, whose link text may be no path at all, such as "socket:[123]";
    // the text is returned unresolved.
    fs::path target = fs::read_symlink(link, error);
    return error ? std::string() : target.string();
}

std::string firstWord(const std::string& cmdline) {
    // Arguments in cmdline are separated by NUL bytes. Without one, find gives npos and the whole
    // text is returned.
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

struct DiagnosedSocket {
    unsigned user = 0;
    unsigned long inode = 0;
};

// The socket whose own end is `own` and whose remote end is `remote`, asked of the kernel's socket
// diagnostics by its addresses. Nothing in `socket` when there is none; false when the diagnostics
// could not be asked at all.
bool diagnose(const ProcNetTcp::Endpoint& own, const ProcNetTcp::Endpoint& remote,
              std::optional<DiagnosedSocket>& socket) {
    // The result has three cases for the caller: true with a socket, true without one, which is
    // final, and false, which sends it to the tables in /proc/net.
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return false;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // Without the dump flag the kernel looks up one socket by the addresses below instead of
    // listing them all, so one answer is read.
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = own.v6 ? AF_INET6 : AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0U;
    // Ports go in network byte order; the addresses are in that order already and are copied as
    // bytes.
    message.request.id.idiag_sport = htons(own.port);
    message.request.id.idiag_dport = htons(remote.port);
    std::memcpy(message.request.id.idiag_src, own.address.data(), own.address.size());
    std::memcpy(message.request.id.idiag_dst, remote.address.data(), remote.address.size());
    // A cookie would tie the request to one known socket; this value asks for a match by addresses
    // alone.
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    // The alignment lets the buffer be read through a message header pointer.
    alignas(nlmsghdr) char answer[8192];
    ssize_t length = -1;
    // After a failed or partial send, length stays -1 and nothing is received. The descriptor is
    // closed before either outcome is examined.
    if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) ==
        static_cast<ssize_t>(sizeof message)) {
        length = ::recv(fd, answer, sizeof answer, 0);
    }
    ::close(fd);
    if (length < 0)
        return false;
    const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
    // The header and then the length for the expected type are checked before their fields are
    // read, as a short answer would leave them unfilled.
    if (!NLMSG_OK(header, static_cast<unsigned>(length)))
        return false;
    if (header->nlmsg_type == NLMSG_ERROR) {
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
        // No such socket: asked and answered. Any other refusal leaves the question open.
        return header->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) && error->error == -ENOENT;
    }
    if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        return false;
    const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
    // The lookup may also give a closed connection of the same addresses that the kernel still
    // remembers, which belongs to nobody, or a listening socket.
    if (found->idiag_state != TCP_TIME_WAIT && found->idiag_state != TCP_LISTEN &&
        found->id.idiag_sport == htons(own.port) && found->id.idiag_dport == htons(remote.port)) {
        socket = DiagnosedSocket{found->idiag_uid, static_cast<unsigned long>(found->idiag_inode)};
    }
    // Also reached when the socket found was turned down above: that counts as an answer of none,
    // so the tables are not read.
    return true;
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
    // Device and inode are compared, not names, so a file opened through a link or another hard
    // link is found as well. A descriptor directory that cannot be opened is passed over, which
    // leaves out processes this user may not inspect.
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
    // A tty number of 0 means the process has no controlling terminal.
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
        // Compares the controlling terminal, so a process that merely has the device open is left
        // out.
        if (!fields || fields->ttyNr == 0 || terminalMajor(fields->ttyNr) != deviceMajor(device.st_rdev) ||
            terminalMinor(fields->ttyNr) != deviceMinor(device.st_rdev)) {
            continue;
        }
        const std::string base = "/proc/" + std::to_string(pid);
        // A process is in the foreground when its own group is the one the terminal names as its
        // foreground group. Name, command and directory are read after the stat file, so they can
        // be empty for a process that has just ended.
        found.push_back(Process{pid, withoutTrailingNewline(readFile(base + "/comm")),
                                firstWord(readFile(base + "/cmdline")), linkTarget(base + "/cwd"),
                                fields->processGroup == fields->foregroundGroup});
    }
    return found;
}

std::optional<int> ProcProcessInspector::processAtOtherEnd(const Connection& connection) const {
    const auto socket = socketAtOtherEnd(connection);
    // Another user's process is never trusted to say where an agent runs.
    if (!socket || socket->user != ::getuid() || socket->inode == "0")
        return std::nullopt;
    // Inode 0 is turned away above because a socket without a file has no descriptor that could be
    // found here.
    return ownerOf("socket:[" + socket->inode + "]");
}

std::optional<unsigned> ProcProcessInspector::userAtOtherEnd(const Connection& connection) {
    const auto socket = socketAtOtherEnd(connection);
    // Gives the user id whoever it is; nothing means the socket was not found, not that it belongs
    // to someone else.
    return socket ? std::optional<unsigned>(socket->user) : std::nullopt;
}

std::optional<ProcProcessInspector::Socket> ProcProcessInspector::socketAtOtherEnd(
    const Connection& connection) {
    const auto peer = tableEndpoint(connection.peerAddress, connection.peerPort);
    const auto local = tableEndpoint(connection.localAddress, connection.localPort);
    if (!peer || !local || peer->v6 != local->v6)
        return std::nullopt;
    if (std::optional<DiagnosedSocket> diagnosed; diagnose(*peer, *local, diagnosed)) {
        if (!diagnosed)
            return std::nullopt;
        return Socket{diagnosed->user, std::to_string(diagnosed->inode)};
    }
    // The other end's socket is the one whose own address is our peer's and whose remote is us.
    for (const ProcNetTcp::Row& row :
         ProcNetTcp::parse(readFile(peer->v6 ? "/proc/net/tcp6" : "/proc/net/tcp"))) {
        // A closed connection of the same addresses that the kernel still remembers belongs to nobody.
        if (row.local == *peer && row.remote == *local && row.state != TCP_TIME_WAIT)
            return Socket{row.uid, std::to_string(row.inode)};
    }
    return std::nullopt;
}

std::optional<int> ProcProcessInspector::ownerOf(const std::string& socket) const {
    // The cheap checks come first: our own process and those of other users are ruled out before
    // any descriptor directory is walked.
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
    // The list is copied so that the slow walk through /proc runs without the lock and does not
    // hold up other threads.
    std::deque<int> recent;
    {
        const std::lock_guard lock(mutex_);
        recent = recentOwners_;
    }
    std::optional<int> owner;
    // Remembered ids only decide where to look first. Each is checked again, so an id that has
    // ended or been reused gives no wrong owner.
    for (int pid : recent) {
        if (holds(pid)) {
            owner = pid;
            break;
        }
    }
    if (!owner) {
        for (int pid : processIds()) {
            // The remembered processes were tried just above, so the full search skips them.
            if (std::find(recent.begin(), recent.end(), pid) == recent.end() && holds(pid)) {
                owner = pid;
                break;
            }
        }
    }
    if (owner) {
        const std::lock_guard lock(mutex_);
        // Removing the id before putting it in front keeps it in the list once: with 30, 20, 10
        // and owner 20 the list becomes 20, 30, 10. One id is added at a time, so dropping one
        // from the back is enough to keep the limit.
        recentOwners_.erase(std::remove(recentOwners_.begin(), recentOwners_.end(), *owner),
                            recentOwners_.end());
        recentOwners_.push_front(*owner);
        if (recentOwners_.size() > rememberedOwners)
            recentOwners_.pop_back();
    }
    return owner;
}

std::optional<int> ProcProcessInspector::parentOf(int pid) const {
    const auto fields = terminalFields(pid);
    // Parent 0 (none) and 1 (the first process) give nothing, which ends a walk up the ancestors
    // such as AgentLineage::of.
    if (!fields || fields->parent <= 1)
        return std::nullopt;
    return static_cast<int>(fields->parent);
}

std::size_t ProcProcessInspector::childCount(int pid) const {
    const std::vector<int> pids = processIds();
    return static_cast<std::size_t>(std::count_if(pids.begin(), pids.end(), [&](int child) {
        // Counts direct children only; one that ends before its stat file is read is not counted.
        const auto fields = terminalFields(child);
        return fields && fields->parent == pid;
    }));
}

std::map<std::string, std::string> ProcProcessInspector::environmentOf(int pid) const {
    // This is the environment the process was started with; changes it made later may not show. An
    // unreadable file gives an empty map.
    return parseEnvironment(readFile("/proc/" + std::to_string(pid) + "/environ"));
}

std::optional<ProcProcessInspector::StatFields> ProcProcessInspector::parseStat(std::string_view stat) {
    // The name in parentheses may itself hold spaces and parentheses, so fields are counted from
    // the last one. "42 (a) b) S 7 42 42 34819 42" gives parent 7, terminal 34819 and both groups
    // 42.
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    std::istringstream fields(std::string(stat.substr(close + 1)));
    std::string state;
    long ppid = 0, pgrp = 0, session = 0, tpgid = 0;
    // Read as signed because the kernel prints it so: a minor of 2048 or more sets bit 31 and
    // shows as a negative number. The cast keeps the low 32 bits, which the decoding functions
    // use.
    long long ttyNr = 0;
    if (!(fields >> state >> ppid >> pgrp >> session >> ttyNr >> tpgid))
        return std::nullopt;
    return StatFields{ppid, static_cast<unsigned long>(ttyNr), pgrp, tpgid};
}

std::map<std::string, std::string> ProcProcessInspector::parseEnvironment(std::string_view block) {
    std::map<std::string, std::string> environment;
    std::size_t start = 0;
    while (start < block.size()) {
        std::size_t end = block.find('\0', start);
        // The last entry may lack its closing NUL byte and then runs to the end of the block.
        if (end == std::string_view::npos)
            end = block.size();
        const std::string_view entry = block.substr(start, end - start);
        // Splits at the first equals sign, so "B=x=y" gives B the value "x=y". Entries without a
        // name or without the sign are skipped, and for a repeated name emplace keeps the first
        // value.
        const std::size_t equals = entry.find('=');
        if (equals != std::string_view::npos && equals > 0)
            environment.emplace(entry.substr(0, equals), entry.substr(equals + 1));
        start = end + 1;
    }
    return environment;
}

}  // namespace kestrine
