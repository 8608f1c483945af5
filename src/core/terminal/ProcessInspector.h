#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrine {

// What the terminal bridge needs to know about running processes: who holds a transcript open, on
// which terminal device a process runs, and what runs on a device.
class ProcessInspector {
public:
    struct Process {
        int pid = 0;
        std::string name;     // the short process name, as ps shows it
        std::string command;  // the first word of its command line (may be empty)
        std::string cwd;      // its working folder (may be empty when unreadable)
        bool foreground = false;  // in the foreground process group of its terminal
    };

    virtual ~ProcessInspector() = default;

    // The lowest process id among the processes that have the file open.
    virtual std::optional<int> firstProcessHolding(const std::string& path) const = 0;
    // The device path of the process's controlling terminal, e.g. "/dev/pts/3".
    virtual std::optional<std::string> terminalOf(int pid) const = 0;
    // Every process whose controlling terminal is the device at `tty`.
    virtual std::vector<Process> processesOn(const std::string& tty) const = 0;
};

}  // namespace kestrine
