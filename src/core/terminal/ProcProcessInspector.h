#pragma once

#include <deque>
#include <mutex>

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
    std::optional<int> parentOf(int pid) const override;
    std::size_t childCount(int pid) const override;

private:
    // The process of this user, other than this one, with `socket` ("socket:[inode]") among its
    // open files. The processes that held the last sockets found are looked at first: the hooks of
    // one agent arrive over a few connections of the same process.
    std::optional<int> ownerOf(const std::string& socket) const;

    static constexpr std::size_t rememberedOwners = 8;
    mutable std::mutex mutex_;
    mutable std::deque<int> recentOwners_;  // most recent first
};

}  // namespace kestrine
