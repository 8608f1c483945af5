#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/util/ListenerTable.h"

namespace kestrine::test {

// Socket tables and a user database of the test's own.
class FakeListenerTable final : public ListenerTable {
public:
    static constexpr const char* header =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

    // One row as the kernel prints it, the address given in the table's own hexadecimal form
    // ("0100007F" is 127.0.0.1 on this little-endian machine).
    static std::string row(const std::string& address, const std::string& port, const std::string& state,
                           std::uint32_t uid, std::uint64_t inode = 4242) {
        const std::string zero(address.size(), '0');
        return "   0: " + address + ":" + port + " " + zero + ":0000 " + state +
               " 00000000:00000000 00:00000000 00000000 " + std::to_string(uid) + "        0 " +
               std::to_string(inode) + " 1 0000000000000000 100 0 0 10 0\n";
    }

    std::optional<std::string> tcp = std::string(header);
    std::optional<std::string> tcp6 = std::string(header);
    std::map<std::uint32_t, std::string> users{{0, "root"}, {1000, "me"}, {65534, "nobody"}};
    std::uint32_t own = 1000;

    std::optional<std::string> tcpTable(bool v6) const override { return v6 ? tcp6 : tcp; }
    std::optional<std::string> userName(std::uint32_t uid) const override {
        const auto found = users.find(uid);
        return found == users.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    std::uint32_t ownUid() const override { return own; }
};

}  // namespace kestrine::test
