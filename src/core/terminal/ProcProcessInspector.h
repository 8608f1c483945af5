#pragma once

#include <deque>
#include <mutex>
#include <string_view>

#include "core/terminal/ProcessInspector.h"

namespace kestrine {

// Reads /proc directly (Linux): open files from /proc/PID/fd, the controlling terminal from
// /proc/PID/stat, and asks the kernel's socket diagnostics who holds the other end of a connection.
// No program is started.
class ProcProcessInspector final : public ProcessInspector {
public:
    std::optional<int> firstProcessHolding(const std::string& path) const override;
    std::optional<std::string> terminalOf(int pid) const override;
    std::vector<Process> processesOn(const std::string& tty) const override;
    std::optional<int> processAtOtherEnd(const Connection& connection) const override;
    std::map<std::string, std::string> environmentOf(int pid) const override;
    std::optional<int> parentOf(int pid) const override;
    std::size_t childCount(int pid) const override;
    // The user whose socket is the other end of a loopback `connection`; nothing when it is not found
    // (the peer has gone, or the addresses are not of this machine's loopback).
    static std::optional<unsigned> userAtOtherEnd(const Connection& connection);

    // What /proc/PID/stat says of a process's parent and terminal: tty_nr (0 without one), its own
    // process group and the terminal's foreground group.
    struct StatFields {
        long parent = 0;
        unsigned long ttyNr = 0;
        long processGroup = 0;
        long foregroundGroup = 0;
    };
    // The fields of a /proc/PID/stat line. The command name in parentheses is whatever the process
    // chose, spaces and parentheses included, so the fields are counted after the last ')'. Nothing
    // when the line is cut short or a field is not a number.
    static std::optional<StatFields> parseStat(std::string_view stat);
    // The variables of a /proc/PID/environ block: "NAME=value" entries, each ended by a NUL (the
    // last one perhaps not). A value runs from the first '=' to the NUL and may hold '=' itself; an
    // entry without '=' or without a name is skipped. A variable named twice keeps its first value,
    // the one getenv() finds.
    static std::map<std::string, std::string> parseEnvironment(std::string_view block);

private:
    struct Socket {
        unsigned user = 0;
        std::string inode;
    };
    // The other end's socket: the one whose own address is our peer's and whose remote address is
    // ours. Asked of the kernel's socket diagnostics, which find it at once; where those cannot be
    // reached, found in /proc/net/tcp or tcp6, whose reading takes time in proportion to every socket
    // of the machine.
    static std::optional<Socket> socketAtOtherEnd(const Connection& connection);

    // The process of this user, other than this one, with `socket` ("socket:[inode]") among its
    // open files. The processes that held the last sockets found are looked at first: the hooks of
    // one agent arrive over a few connections of the same process.
    std::optional<int> ownerOf(const std::string& socket) const;

    static constexpr std::size_t rememberedOwners = 8;
    mutable std::mutex mutex_;
    mutable std::deque<int> recentOwners_;  // most recent first
};

}  // namespace kestrine
