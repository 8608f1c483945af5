// What /proc/net/tcp and tcp6 may hold, and what the hook port's ownership makes of it.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "core/util/PortHolder.h"
#include "core/util/ProcNetTcp.h"

using namespace kestrine;

namespace {

// A row as the kernel prints it: each 32-bit word of the address as the machine holds it in memory.
std::string printed(const ProcNetTcp::Row& row) {
    // The lambda yields one "ADDRESS:PORT" column: 8 hex digits of address for IPv4, 32 for IPv6.
    const auto endpoint = [](const ProcNetTcp::Endpoint& e) {
        std::string text;
        char hex[16];
        for (std::size_t word = 0; word < (e.v6 ? 4u : 1u); ++word) {
            std::uint32_t value = 0;
            for (std::size_t byte = 0; byte < 4; ++byte)
                value |= static_cast<std::uint32_t>(e.address[4 * word + byte]) << (8 * byte);
            if constexpr (std::endian::native == std::endian::big)
                value = __builtin_bswap32(value);
            std::snprintf(hex, sizeof hex, "%08X", value);
            text += hex;
        }
        // The port is printed as a plain number, without the address's byte order: 19485 gives
        // ":4C1D".
        std::snprintf(hex, sizeof hex, ":%04X", e.port);
        return text + hex;
    };
    char rest[128];
    // Only the state, uid and inode come from the row; the other columns are fixed filler that
    // keeps these three in their places.
    std::snprintf(rest, sizeof rest, " %02X 00000000:00000000 00:00000000 00000000 %u 0 %llu 1 0", row.state,
                  row.uid, static_cast<unsigned long long>(row.inode));
    return "0: " + endpoint(row.local) + " " + endpoint(row.remote) + rest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string table = fuzz::text(data, size);
    const std::vector<ProcNetTcp::Row> rows = ProcNetTcp::parse(table);
    // Counting starts at one because the last line may end without a newline.
    std::size_t lines = 1;
    for (char c : table)
        lines += c == '\n';
    fuzz::require(rows.size() <= lines, "at most one row a line");

    for (const ProcNetTcp::Row& row : rows) {
        fuzz::require(row.local.v6 == row.remote.v6, "both ends of a row are of one family");
        fuzz::require(row.local.v6 || std::all_of(row.local.address.begin() + 4, row.local.address.end(),
                                                  [](std::uint8_t b) { return b == 0; }),
                      "an IPv4 address fills four bytes only");
        ProcNetTcp::Row again;
        fuzz::require(ProcNetTcp::parseRow(printed(row), &again) && again == row,
                      "a row printed the kernel's way reads back the same");
    }

    // Whoever listens, the decision is one of three and names another user only for a listener that
    // is not ours, on the port.
    const std::uint32_t own = rows.empty() ? 1000 : rows.front().uid;
    // Port and uid both come from the first row, so the decision concerns a port that is in the
    // table. That row can never be the other user's, so such an answer needs a later row with the
    // same port and a different uid.
    const unsigned short port = rows.empty() ? 19485 : rows.front().local.port;
    const PortHolder holder = PortHolder::decide(rows, port, own);
    // This holds for an empty list too, since input without a single row is still passed on.
    fuzz::require(holder.kind != PortHolder::Kind::unknown, "rows read are never unknown");
    fuzz::require(holder.port == port, "the port decided about is the port asked about");
    if (holder.kind == PortHolder::Kind::otherUser) {
        fuzz::require(holder.uid != own, "another user is not this one");
        fuzz::require(
            !holder.address.empty() && holder.address.find(":" + std::to_string(port)) != std::string::npos,
            "the alarm says where, on the port");
        // The rows are searched again without the decision's code. A row in another state does not
        // count, even with the same uid and port.
        bool listed = false;
        for (const ProcNetTcp::Row& row : rows)
            listed = listed || (row.uid == holder.uid && row.state == ProcNetTcp::listenState &&
                                row.local.port == port);
        fuzz::require(listed, "the other user listens on the port in the table");
    }
    return 0;
}
