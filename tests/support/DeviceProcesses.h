#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/terminal/ProcessInspector.h"

namespace kestrine::test {

// A table of processes for the terminal backends: what runs on each terminal device, and who started
// whom. A process's device is the one it is listed on; a parent need not be listed anywhere (a
// terminal runs on no device).
class DeviceProcesses final : public ProcessInspector {
public:
    std::map<std::string, std::vector<Process>> onDevice;
    std::map<int, int> parents;  // pid -> its parent

    std::optional<int> firstProcessHolding(const std::string&) const override { return std::nullopt; }
    std::optional<std::string> terminalOf(int pid) const override {
        for (const auto& [tty, processes] : onDevice) {
            if (std::any_of(processes.begin(), processes.end(),
                            [&](const Process& p) { return p.pid == pid; }))
                return tty;
        }
        return std::nullopt;
    }
    std::vector<Process> processesOn(const std::string& tty) const override {
        const auto found = onDevice.find(tty);
        return found == onDevice.end() ? std::vector<Process>{} : found->second;
    }
    std::optional<int> processAtOtherEnd(const Connection&) const override { return std::nullopt; }
    std::map<std::string, std::string> environmentOf(int) const override { return {}; }
    std::optional<int> parentOf(int pid) const override {
        const auto found = parents.find(pid);
        return found == parents.end() || found->second <= 1 ? std::nullopt
                                                            : std::optional<int>(found->second);
    }
    std::size_t childCount(int pid) const override {
        return static_cast<std::size_t>(std::count_if(
            parents.begin(), parents.end(), [&](const auto& entry) { return entry.second == pid; }));
    }
};

}  // namespace kestrine::test
