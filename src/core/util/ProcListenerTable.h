#pragma once

#include "core/util/ListenerTable.h"

namespace kestrine {

// The socket tables of this process's network namespace, from /proc/net, and the user database
// through getpwuid_r.
class ProcListenerTable final : public ListenerTable {
public:
    std::optional<std::string> tcpTable(bool v6) const override;
    std::optional<std::string> userName(std::uint32_t uid) const override;
    std::uint32_t ownUid() const override;
};

}  // namespace kestrine
