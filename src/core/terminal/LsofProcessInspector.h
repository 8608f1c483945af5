#pragma once

#include "core/terminal/ProcessInspector.h"

namespace kestrine {

// Asks lsof and ps, for systems without /proc. Each is run as a program with an argument list, so no
// path or device name passes through a shell.
class LsofProcessInspector final : public ProcessInspector {
public:
    std::optional<int> firstProcessHolding(const std::string& path) const override;
    std::optional<std::string> terminalOf(int pid) const override;
    std::vector<Process> processesOn(const std::string& tty) const override;
    std::optional<int> processAtOtherEnd(const Connection& connection) const override;
    std::map<std::string, std::string> environmentOf(int pid) const override;
    std::optional<int> parentOf(int pid) const override;
    std::size_t childCount(int pid) const override;
};

}  // namespace kestrine
