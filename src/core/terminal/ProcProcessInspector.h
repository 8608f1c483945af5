#pragma once

#include "core/terminal/ProcessInspector.h"

namespace kestrine {

// Reads /proc directly (Linux): open files from /proc/PID/fd, the controlling terminal from
// /proc/PID/stat. No program is started.
class ProcProcessInspector final : public ProcessInspector {
public:
    std::optional<int> firstProcessHolding(const std::string& path) const override;
    std::optional<std::string> terminalOf(int pid) const override;
    std::vector<Process> processesOn(const std::string& tty) const override;
    std::optional<int> processAtOtherEnd(const Connection& connection) const override;
    std::map<std::string, std::string> environmentOf(int pid) const override;
};

}  // namespace kestrine
