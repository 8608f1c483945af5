#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/util/ProcNetTcp.h"

namespace kestrine {

class ListenerTable;

// Who listens on the hook port where Claude Code's hooks and `kestrine toggle` would connect: the
// loopback addresses 127.0.0.1 and ::1, or a wildcard address that covers them. A listener is ours
// only when its socket belongs to this user: the hooks carry the user's token, and whoever holds the
// port can answer a permission request. Another user's listener on either address is an alarm.
struct PortHolder {
    enum class Kind {
        nobody,     // nothing listens there
        ourUser,    // only listeners of this user: a Kestrine of ours (or a program of ours)
        otherUser,  // another user's program listens on one of the addresses
        unknown,    // the socket table could not be read: nothing can be said, so nothing is trusted
    };

    Kind kind = Kind::unknown;
    unsigned short port = 0;
    // The first listener of another user found, one that takes connections to 127.0.0.1 before the
    // others.
    std::uint32_t uid = 0;
    std::string user;     // the login name, or "uid N" when the user database does not know it
    std::string address;  // where it listens, "127.0.0.1:19485", "[::1]:19485", "[::]:19485" ...
    // Whether connections to 127.0.0.1 may reach it: then no server of ours can serve the hooks.
    bool takesIpv4Loopback = false;

    bool operator==(const PortHolder&) const = default;

    // From the rows of both tables, for the user `ownUid`. `user` stays empty.
    static PortHolder decide(const std::vector<ProcNetTcp::Row>& rows, unsigned short port,
                             std::uint32_t ownUid);
    // From the tables as `table` gives them; the user's name looked up.
    static PortHolder examine(const ListenerTable& table, unsigned short port);

    // Texts for another user's listener, as the tray, the panel, the log and `kestrine doctor` say it.
    std::string headline() const;     // "Port 19485 is held by user bob"
    std::string explanation() const;  // what it means and what to do
};

}  // namespace kestrine
