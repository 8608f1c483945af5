/*
 * Reads the kernel's TCP socket tables as text and looks up login names in the user database. A
 * failed read or lookup gives an empty optional, and the class keeps no state between calls.
 */
#include "core/util/ProcListenerTable.h"

#include <pwd.h>
#include <unistd.h>
#include <cerrno>

#include <fstream>
#include <sstream>
#include <vector>

namespace kestrine {

std::optional<std::string> ProcListenerTable::tcpTable(bool v6) const {
    std::ifstream file(v6 ? "/proc/net/tcp6" : "/proc/net/tcp");
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::optional<std::string> ProcListenerTable::userName(std::uint32_t uid) const {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the entry did not fit, so the buffer doubles, from 4096 to 8192 for example,
    // until it holds at least 1 MiB.
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1 << 20))
        buffer.resize(buffer.size() * 2);
    if (!found || !found->pw_name || !*found->pw_name)
        return std::nullopt;
    // The name points into the local buffer, so it has to be copied before the function returns.
    return std::string(found->pw_name);
}

std::uint32_t ProcListenerTable::ownUid() const {
    return ::getuid();
}

}  // namespace kestrine
