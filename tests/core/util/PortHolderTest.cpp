/*
 * Checks how rows in the kernel's TCP table format are parsed, and how the listeners among them
 * decide who holds a port. Tests append rows to a fake pair of tables, one for IPv4 and one for
 * IPv6, and examine turns them into a kind, a user and an address. Sockets count when they listen
 * on a loopback or wildcard address, and another user's listener outweighs our own. Malformed rows
 * are skipped, but an IPv4 table that cannot be read makes the whole answer unknown.
 */
#include "core/util/PortHolder.h"

#include <gtest/gtest.h>

#include "core/util/ProcNetTcp.h"
#include "support/FakeListenerTable.h"

namespace kestrine {
namespace {

using Kind = PortHolder::Kind;
using test::FakeListenerTable;

// Hexadecimal addresses as this (little-endian) machine's /proc/net/tcp and tcp6 print them.
const std::string v4Loopback = "0100007F", v4Any = "00000000", v4Other = "0101A8C0";  // 192.168.1.1
// Printed as four 32-bit groups, each in the machine's byte order, so the final byte 1 of ::1
// appears as the group 01000000.
const std::string v6Loopback = "00000000000000000000000001000000";
const std::string v6Any = "00000000000000000000000000000000";
// The same reversal within each group: the bytes 00 00 FF FF are printed as FFFF0000, and 7F 00 00
// 01 as 0100007F.
const std::string v6MappedLoopback = "0000000000000000FFFF00000100007F";
// Ports are printed as a plain value without reversed bytes: 4 * 4096 + 12 * 256 + 1 * 16 + 13 =
// 19485.
const std::string hookPort = "4C1D";  // 19485
const std::string listen = "0A", established = "01", timeWait = "06";

TEST(ProcNetTcp, ReadsTheKernelsRowsAndSkipsWhatIsNotOne) {
    const std::string text = std::string(FakeListenerTable::header) +
                             FakeListenerTable::row(v4Loopback, hookPort, listen, 65534, 48213) +
                             FakeListenerTable::row(v4Any, "0016", listen, 0, 17) + "garbage\n\n" +
                             "   9: 0100007F:4C1D 00000000:0000 0A 00000000:00000000 00:00000000 00000000";
    const std::vector<ProcNetTcp::Row> rows = ProcNetTcp::parse(text);
    // The header, the garbage, the blank line and the last line, which stops before its owner, are
    // all passed over without losing the two good rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].local.v6);
    // The printed 0100007F must come back as 127, 0, 0, 1, so the parsed address holds its bytes
    // in network order whatever the table's order.
    EXPECT_EQ((std::array<int, 4>{rows[0].local.address[0], rows[0].local.address[1],
                                  rows[0].local.address[2], rows[0].local.address[3]}),
              (std::array<int, 4>{127, 0, 0, 1}));
    EXPECT_EQ(rows[0].local.port, 19485);
    EXPECT_EQ(rows[0].state, ProcNetTcp::listenState);
    EXPECT_EQ(rows[0].uid, 65534u);
    EXPECT_EQ(rows[0].inode, 48213u);
    // The port is read as hexadecimal: 0016 is 1 * 16 + 6 = 22.
    EXPECT_EQ(rows[1].local.port, 22);

    // at(0) throws if no row was parsed, so the test fails instead of reading past an empty
    // vector.
    const ProcNetTcp::Row v6 =
        ProcNetTcp::parse(FakeListenerTable::row(v6Loopback, hookPort, listen, 7)).at(0);
    EXPECT_TRUE(v6.local.v6);
    EXPECT_EQ(v6.local.address[15], 1);
    EXPECT_EQ(v6.local.address[0], 0);

    // Each line below is one field away from a row; none is read as one.
    const std::string good = FakeListenerTable::row(v4Loopback, hookPort, listen, 65534);
    // Changes the first occurrence in a copy of the good row. The text to replace must be present,
    // since replace throws when find has returned npos.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string line = good;
        line.replace(line.find(from), from.size(), to);
        return line;
    };
    // The usual C number conversions accept a leading sign, so the signed cases hold the parser to
    // digits alone. 4294967296 is 2^32, one more than a 32-bit owner can hold.
    for (const std::string& bad : {
             replaced("0100007F:4C1D", "100007F:4C1D"),   // seven digits
             replaced("0100007F:4C1D", "0100007G:4C1D"),  // not hexadecimal
             replaced("0100007F:4C1D", "0100007F4C1D"),   // no colon
             replaced("0100007F:4C1D", "0100007F:-BCD"),  // a sign in the port
             replaced("00000000:0000", v6Any + ":0000"),  // the two ends of different families
             replaced(" 0A ", " 0A0 "),                   // a state of three digits
             replaced(" 65534 ", " -1 "),                 // a negative owner
             replaced(" 65534 ", " 4294967296 "),         // an owner past 32 bits
             replaced(" 65534 ", " +5 "),                 // a signed owner
             replaced("   0: ", "   x: "),                // no slot number
             good.substr(0, good.find(" 65534 ")),        // cut before the owner
         }) {
        ProcNetTcp::Row row;
        EXPECT_FALSE(ProcNetTcp::parseRow(bad, &row)) << bad;
    }
}

TEST(PortHolder, OnlyThisUsersListenersAreOursAndAnotherUsersOnEitherLoopbackIsTheAlarm) {
    struct Case {
        const char* name;
        std::string tcp, tcp6;
        Kind kind;
        // Both stay empty unless another user holds the port.
        std::string user, address;
    };
    const auto row = [](const std::string& address, const std::string& port, const std::string& state,
                        std::uint32_t uid, std::uint64_t inode = 4242) {
        return FakeListenerTable::row(address, port, state, uid, inode);
    };
    const Case cases[] = {
        {"nothing on the port", row(v4Loopback, "0016", listen, 65534), "", Kind::nobody, "", ""},
        {"another user's connections on the port, not listening",
         row(v4Loopback, hookPort, established, 65534) + row(v4Loopback, hookPort, timeWait, 0, 0), "",
         Kind::nobody, "", ""},
        {"another user listening on an address that is not loopback", row(v4Other, hookPort, listen, 65534),
         "", Kind::nobody, "", ""},
        {"ours on both loopback addresses", row(v4Loopback, hookPort, listen, 1000),
         row(v6Loopback, hookPort, listen, 1000), Kind::ourUser, "", ""},
        {"another user's on 127.0.0.1", row(v4Loopback, hookPort, listen, 65534), "", Kind::otherUser,
         "nobody", "127.0.0.1:19485"},
        {"another user's on ::1 beside ours on 127.0.0.1", row(v4Loopback, hookPort, listen, 1000),
         row(v6Loopback, hookPort, listen, 65534), Kind::otherUser, "nobody", "[::1]:19485"},
        {"another user's on 0.0.0.0", row(v4Any, hookPort, listen, 0), "", Kind::otherUser, "root",
         "0.0.0.0:19485"},
        {"another user's on ::", "", row(v6Any, hookPort, listen, 65534), Kind::otherUser, "nobody",
         "[::]:19485"},
        {"another user's on ::ffff:127.0.0.1", "", row(v6MappedLoopback, hookPort, listen, 65534),
         Kind::otherUser, "nobody", "[::ffff:7f00:1]:19485"},
        {"two other users: the one on 127.0.0.1 is named", row(v4Loopback, hookPort, listen, 0),
         row(v6Loopback, hookPort, listen, 65534), Kind::otherUser, "root", "127.0.0.1:19485"},
        {"a user the database does not know", row(v4Loopback, hookPort, listen, 1234), "", Kind::otherUser,
         "uid 1234", "127.0.0.1:19485"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because the rows are appended to whatever the table already
        // holds.
        FakeListenerTable table;
        *table.tcp += c.tcp;
        *table.tcp6 += c.tcp6;
        // The same port as hookPort in decimal; the two have to change together.
        const PortHolder holder = PortHolder::examine(table, 19485);
        EXPECT_EQ(holder.kind, c.kind);
        EXPECT_EQ(holder.port, 19485);
        EXPECT_EQ(holder.user, c.user);
        EXPECT_EQ(holder.address, c.address);
    }
}

TEST(PortHolder, AnUnreadableTableTrustsNobodyAndAMissingIpv6TableIsNoIpv6) {
    FakeListenerTable table;
    table.tcp = std::nullopt;
    *table.tcp6 += FakeListenerTable::row(v6Loopback, hookPort, listen, 1000);
    EXPECT_EQ(PortHolder::examine(table, 19485).kind, Kind::unknown);

    FakeListenerTable noIpv6;
    *noIpv6.tcp += FakeListenerTable::row(v4Loopback, hookPort, listen, 1000);
    // Unlike a missing IPv4 table, this does not spoil the answer; the IPv4 rows decide alone.
    noIpv6.tcp6 = std::nullopt;
    EXPECT_EQ(PortHolder::examine(noIpv6, 19485).kind, Kind::ourUser);
}

TEST(PortHolder, TheAlarmNamesTheUserTheAddressAndTheWayOut) {
    FakeListenerTable table;
    *table.tcp += FakeListenerTable::row(v4Loopback, hookPort, listen, 65534);
    const PortHolder holder = PortHolder::examine(table, 19485);
    EXPECT_EQ(holder.headline(), "Port 19485 is held by user nobody");
    // Only these fragments are required, so the wording around them may change, while the headline
    // above is compared in full.
    for (const char* part : {"nobody", "127.0.0.1:19485", "sends that program nothing", "hookPort"})
        EXPECT_NE(holder.explanation().find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace kestrine
