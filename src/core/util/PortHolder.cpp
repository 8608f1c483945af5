/*
 * Decides who listens on a TCP port at the loopback addresses, from the rows of the kernel's
 * socket tables. examine() reads and parses the tables and passes the joined rows to decide(),
 * which chooses without touching the system; examine() then adds the other user's name. One
 * foreign listener outweighs any number of the user's own. headline() and explanation() make sense
 * only for that outcome, because the name and address are filled in for no other.
 */
#include "core/util/PortHolder.h"

#include <algorithm>
#include <optional>

#include "core/util/ListenerTable.h"

namespace kestrine {
namespace {

using Endpoint = ProcNetTcp::Endpoint;

// Tests the bytes from `from` up to but not including `to`.
bool allZero(const Endpoint& endpoint, std::size_t from, std::size_t to) {
    return std::all_of(endpoint.address.begin() + from, endpoint.address.begin() + to,
                       [](std::uint8_t byte) { return byte == 0; });
}

// An IPv4 address, or the IPv4 address inside ::ffff:a.b.c.d, whose sockets take IPv4 connections.
std::optional<std::array<std::uint8_t, 4>> ipv4Of(const Endpoint& endpoint) {
    const auto& a = endpoint.address;
    if (!endpoint.v6)
        return std::array<std::uint8_t, 4>{a[0], a[1], a[2], a[3]};
    if (allZero(endpoint, 0, 10) && a[10] == 0xFF && a[11] == 0xFF)
        return std::array<std::uint8_t, 4>{a[12], a[13], a[14], a[15]};
    return std::nullopt;
}

// Whether connections to 127.0.0.1 or ::1 on the port can reach a listener on `endpoint`. A listener
// on :: may take IPv4 connections too (unless it is IPv6-only, which the table does not say).
bool coversLoopback(const Endpoint& endpoint) {
    if (const auto v4 = ipv4Of(endpoint)) {
        const std::array<std::uint8_t, 4> any{0, 0, 0, 0}, loopback{127, 0, 0, 1};
        return *v4 == any || *v4 == loopback;
    }
    // Only IPv6 addresses without an IPv4 one inside get here: sixteen zero bytes are ::, fifteen
    // and a final 1 are ::1.
    const bool any = allZero(endpoint, 0, 16);
    const bool loopback = allZero(endpoint, 0, 15) && endpoint.address[15] == 1;
    return any || loopback;
}

// Whether connections to 127.0.0.1, where the hook entries send, may reach it.
bool reachedThrough127(const Endpoint& endpoint) {
    if (const auto v4 = ipv4Of(endpoint))
        return *v4 == std::array<std::uint8_t, 4>{0, 0, 0, 0} ||
               *v4 == std::array<std::uint8_t, 4>{127, 0, 0, 1};
    // ::1 does not count here, which is the difference from coversLoopback: it takes no
    // connections made to 127.0.0.1.
    return allZero(endpoint, 0, 16);
}

std::string describe(const Endpoint& endpoint) {
    if (const auto v4 = ipv4Of(endpoint); v4 && !endpoint.v6) {
        return std::to_string((*v4)[0]) + "." + std::to_string((*v4)[1]) + "." + std::to_string((*v4)[2]) +
               "." + std::to_string((*v4)[3]) + ":" + std::to_string(endpoint.port);
    }
    // Groups of 16 bits in hexadecimal, the longest run of zero groups shortened to "::".
    std::array<unsigned, 8> groups{};
    for (std::size_t i = 0; i < 8; ++i)
        groups[i] = (endpoint.address[2 * i] << 8) | endpoint.address[2 * i + 1];
    // A start of 8 means there is no run to shorten, as the printing loop never reaches that
    // index.
    std::size_t bestStart = 8, bestLength = 0;
    for (std::size_t i = 0; i < 8;) {
        std::size_t j = i;
        while (j < 8 && groups[j] == 0)
            ++j;
        // A single zero group is not shortened, and of two equally long runs the first one stays.
        if (j - i > bestLength && j - i > 1) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == bestStart) {
            text += "::";
            // The loop's own increment makes the last step past the run. For ::1 the run starts at
            // 0 with length 7, so i becomes 6, then 7, and the last group completes "::1".
            i += bestLength - 1;
            continue;
        }
        if (!text.empty() && text.back() != ':')
            text += ':';
        std::string group;
        // The test for an empty group makes the loop run at least once, so a zero group outside
        // the run prints as "0". Leading zeros drop out.
        for (unsigned value = groups[i]; value || group.empty(); value >>= 4)
            group.insert(group.begin(), digits[value & 0xF]);
        text += group;
    }
    return "[" + text + "]:" + std::to_string(endpoint.port);
}

}  // namespace

PortHolder PortHolder::decide(const std::vector<ProcNetTcp::Row>& rows, unsigned short port,
                              std::uint32_t ownUid) {
    PortHolder holder;
    // The default is unknown. Having rows, even an empty list, means the tables were read, so the
    // answer starts at nobody.
    holder.kind = Kind::nobody;
    holder.port = port;
    const ProcNetTcp::Row* foreign = nullptr;
    for (const ProcNetTcp::Row& row : rows) {
        if (row.state != ProcNetTcp::listenState || row.local.port != port || !coversLoopback(row.local))
            continue;
        if (row.uid == ownUid) {
            if (holder.kind == Kind::nobody)
                holder.kind = Kind::ourUser;
        } else if (!foreign || (reachedThrough127(row.local) && !reachedThrough127(foreign->local))) {
            foreign = &row;
        }
    }
    // Done after the loop, so that a foreign listener overrides ourUser whatever the order of the
    // rows.
    if (foreign) {
        holder.kind = Kind::otherUser;
        holder.uid = foreign->uid;
        holder.address = describe(foreign->local);
        holder.takesIpv4Loopback = reachedThrough127(foreign->local);
    }
    return holder;
}

PortHolder PortHolder::examine(const ListenerTable& table, unsigned short port) {
    const std::optional<std::string> v4 = table.tcpTable(false);
    if (!v4) {
        // The kind keeps its default, unknown: without the IPv4 table, nobody would be a claim
        // that was not checked.
        PortHolder holder;
        holder.port = port;
        return holder;
    }
    std::vector<ProcNetTcp::Row> rows = ProcNetTcp::parse(*v4);
    // A machine without IPv6 has no tcp6 table.
    if (const std::optional<std::string> v6 = table.tcpTable(true)) {
        const std::vector<ProcNetTcp::Row> more = ProcNetTcp::parse(*v6);
        rows.insert(rows.end(), more.begin(), more.end());
    }
    PortHolder holder = decide(rows, port, table.ownUid());
    if (holder.kind == Kind::otherUser)
        holder.user = table.userName(holder.uid).value_or("uid " + std::to_string(holder.uid));
    return holder;
}

std::string PortHolder::headline() const {
    return "Port " + std::to_string(port) + " is held by user " + user;
}

std::string PortHolder::explanation() const {
    return "A program of user " + user + " listens on " + address +
           ", where Claude Code sends Kestrine's hooks. Kestrine receives no hooks there and sends that "
           "program nothing. Choose another Hook port in Settings > General (the preference \"hookPort\"), "
           "then restart Kestrine.";
}

}  // namespace kestrine
