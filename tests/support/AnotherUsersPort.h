#pragma once

#include <string>

#include "core/util/PortHolder.h"

namespace kestrine::test {

// What the port check reports when `user`'s program listens at `address` on the hook port.
inline PortHolder anotherUsersPort(const std::string& user, const std::string& address,
                                   unsigned short port = 19485) {
    PortHolder holder;
    holder.kind = PortHolder::Kind::otherUser;
    holder.port = port;
    holder.user = user;
    holder.address = address;
    return holder;
}

}  // namespace kestrine::test
