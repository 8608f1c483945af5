/*
 * Turns the variables a service manager sets into a list of socket descriptors. take() gives
 * parse() the real environment and process id; parse() touches only what its lookup returns and
 * decides which descriptors count. take() then changes the process itself, removing the variables
 * and marking the descriptors close-on-exec, so a second call finds nothing.
 */
#include "core/util/SocketActivation.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdlib>

namespace kestrine {
namespace {

// A plain decimal number (no sign, no spaces, nothing after it), or none.
std::optional<long> decimal(const std::string& text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12a" yields 12 and only the end
    // test refuses it; a number too large for long shows up in error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        // For the last part end is npos, and substr cuts the oversized length to what remains.
        // Empty parts are kept: "a::b" gives three.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

constexpr const char* pidVariable = "LISTEN_PID";
constexpr const char* countVariable = "LISTEN_FDS";
constexpr const char* namesVariable = "LISTEN_FDNAMES";

}  // namespace

SocketActivation::Result SocketActivation::parse(const Lookup& variable, long pid) {
    Result result;
    const auto pidText = variable(pidVariable);
    if (!pidText)
        return result;  // started by hand
    const auto owner = decimal(*pidText);
    if (!owner) {
        result.problem = std::string(pidVariable) + "=" + *pidText + " is not a process id";
        return result;
    }
    if (*owner != pid) {
        result.problem = "the sockets were handed to process " + *pidText + ", not to this one";
        return result;
    }
    const auto countText = variable(countVariable);
    const auto count = countText ? decimal(*countText) : std::nullopt;
    if (!count) {
        result.problem = std::string(countVariable) + "=" + countText.value_or("") + " is not a count";
        return result;
    }
    // Keeps firstDescriptor + index below within int.
    if (*count > INT_MAX - firstDescriptor) {
        result.problem = std::string(countVariable) + "=" + *countText + " is more than can exist";
        return result;
    }

    std::vector<std::string> names(*count);
    if (const auto namesText = variable(namesVariable)) {
        auto given = split(*namesText, ':');
        // Names belong to sockets by position, so a list of another length cannot be matched. The
        // sockets are still returned, unnamed, with problem set.
        if (given.size() == names.size())
            names = std::move(given);
        else
            result.problem = std::string(namesVariable) + " names " + std::to_string(given.size()) +
                             " sockets for " + *countText + "; the names are ignored";
    }
    // A count of 2 gives descriptors 3 and 4.
    for (long index = 0; index < *count; ++index)
        result.sockets.push_back({firstDescriptor + static_cast<int>(index), names[index]});
    return result;
}

SocketActivation::Result SocketActivation::take() {
    Result result = parse(
        [](const std::string& name) -> std::optional<std::string> {
            const char* value = std::getenv(name.c_str());
            return value ? std::optional<std::string>(value) : std::nullopt;
        },
        static_cast<long>(::getpid()));
    // Done whatever parse() decided, so variables meant for another process are not passed on
    // either.
    for (const char* name : {pidVariable, countVariable, namesVariable})
        ::unsetenv(name);
    for (const Socket& socket : result.sockets) {
        if (const int flags = ::fcntl(socket.fd, F_GETFD); flags >= 0)
            ::fcntl(socket.fd, F_SETFD, flags | FD_CLOEXEC);
    }
    return result;
}

}  // namespace kestrine
