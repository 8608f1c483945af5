#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrine {

// Where the question "who listens on the hook port?" is answered from: the kernel's socket tables and
// the user database. ProcListenerTable reads the real ones; tests give text of their own.
class ListenerTable {
public:
    virtual ~ListenerTable() = default;
    // The text of /proc/net/tcp (or tcp6 when `v6`); nothing when it cannot be read.
    virtual std::optional<std::string> tcpTable(bool v6) const = 0;
    // The login name of `uid`; nothing when the user database does not know it.
    virtual std::optional<std::string> userName(std::uint32_t uid) const = 0;
    // The user this program runs as.
    virtual std::uint32_t ownUid() const = 0;
};

}  // namespace kestrine
