#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrine {

// Listening sockets handed over by the service manager (systemd socket activation): it holds the hook
// address while we are not running and starts us on the first connection, passing the sockets as
// descriptors 3, 4, ... described by LISTEN_PID, LISTEN_FDS and LISTEN_FDNAMES. Connections that
// arrived before we started wait in those sockets' queues.
class SocketActivation {
public:
    struct Socket {
        int fd = -1;
        std::string name;  // the unit's FileDescriptorName, empty when the manager gave none

        bool operator==(const Socket&) const = default;
    };
    struct Result {
        std::vector<Socket> sockets;
        // Why the variables were ignored in whole or in part; empty when they were fine or absent.
        std::string problem;
    };

    static constexpr int firstDescriptor = 3;

    using Lookup = std::function<std::optional<std::string>(const std::string& name)>;
    // What the variables `variable` returns hand to the process `pid`. The sockets are meant only for
    // the process the manager started: variables inherited from a parent name another pid.
    static Result parse(const Lookup& variable, long pid);

    // The sockets handed to this process. Takes them once: the variables are removed and the sockets
    // closed on exec, so programs we start neither see nor keep them. Call it before other threads run.
    static Result take();
};

}  // namespace kestrine
