#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrine {

// The socket tables Linux prints in /proc/net/tcp and /proc/net/tcp6, read from their text. Any
// process can read them, so they are outside input: a row that does not have the expected shape is
// skipped, never guessed at.
class ProcNetTcp {
public:
    static constexpr std::uint8_t listenState = 0x0A;

    struct Endpoint {
        bool v6 = false;
        // In network order; an IPv4 address fills the first four bytes.
        std::array<std::uint8_t, 16> address{};
        std::uint16_t port = 0;
        bool operator==(const Endpoint&) const = default;
    };

    struct Row {
        Endpoint local;
        Endpoint remote;
        std::uint8_t state = 0;
        // Who created the socket (the owner of its inode); 0 for sockets that no longer have one.
        std::uint32_t uid = 0;
        std::uint64_t inode = 0;
        bool operator==(const Row&) const = default;
    };

    // Every well-formed row of either table (the header line is not one).
    static std::vector<Row> parse(std::string_view text);
    // One row, or nothing when it is not one.
    static bool parseRow(std::string_view line, Row* row);
};

}  // namespace kestrine
