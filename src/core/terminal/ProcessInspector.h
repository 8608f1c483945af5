#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrine {

// What the terminal bridge needs to know about running processes: who holds a transcript open, on
// which terminal device a process runs, what runs on a device, which process is at the other end of
// a hook's connection, and how processes descend from each other.
class ProcessInspector {
public:
    struct Process {
        int pid = 0;
        std::string name;         // the short process name, as ps shows it
        std::string command;      // the first word of its command line (may be empty)
        std::string cwd;          // its working folder (may be empty when unreadable)
        bool foreground = false;  // in the foreground process group of its terminal
    };

    // A TCP connection as our end sees it.
    struct Connection {
        std::string localAddress;  // "127.0.0.1" or "::1"
        unsigned short localPort = 0;
        std::string peerAddress;
        unsigned short peerPort = 0;
    };

    virtual ~ProcessInspector() = default;

    // The lowest process id among the processes that have the file open.
    virtual std::optional<int> firstProcessHolding(const std::string& path) const = 0;
    // The device path of the process's controlling terminal, e.g. "/dev/pts/3".
    virtual std::optional<std::string> terminalOf(int pid) const = 0;
    // Every process whose controlling terminal is the device at `tty`.
    virtual std::vector<Process> processesOn(const std::string& tty) const = 0;
    // The process of this user that holds the other end of `connection` (the lowest id when several
    // share the socket). Nothing for a process of another user.
    virtual std::optional<int> processAtOtherEnd(const Connection& connection) const = 0;
    // The environment the process was started with; empty when it cannot be read.
    virtual std::map<std::string, std::string> environmentOf(int pid) const = 0;
    // The parent of `pid`; nothing when it is gone or its parent is the first process.
    virtual std::optional<int> parentOf(int pid) const = 0;
    // How many running processes `pid` started.
    virtual std::size_t childCount(int pid) const = 0;
};

}  // namespace kestrine
