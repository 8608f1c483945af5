// What /proc/PID/stat and /proc/PID/environ of another process of the user may hold: the command
// name in stat and every variable of the environment are the process's own choice.
//
// The first byte is the length of a command name taken from the bytes after it; the bytes after the
// name are an environment block, and also pick the numbers of a stat line around that name.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "FuzzSupport.h"
#include "core/terminal/AgentIdentityReader.h"
#include "core/terminal/ProcProcessInspector.h"

using namespace kestrine;

namespace {

using Environment = std::map<std::string, std::string>;

// A number of the stat line from four bytes of `bytes` at `at`, negative ones included.
long numberAt(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(at + i < bytes.size() ? bytes[at + i] : 0);
    return static_cast<std::int32_t>(value);
}

void checkStat(const std::string& comm, const std::string& rest) {
    // The kernel's line: "pid (comm) state ppid pgrp session tty_nr tpgid flags ...".
    const long ppid = numberAt(rest, 0), pgrp = numberAt(rest, 4), tty = numberAt(rest, 8),
               tpgid = numberAt(rest, 12);
    const std::string line = "4242 (" + comm + ") S " + std::to_string(ppid) + " " + std::to_string(pgrp) +
                             " 77 " + std::to_string(tty) + " " + std::to_string(tpgid) +
                             " 4194560 100 0 0 0 3 1 0 0 20 0 1 0 12345 1000 100\n";
    const auto fields = ProcProcessInspector::parseStat(line);
    fuzz::require(fields.has_value(), "a line the kernel writes is read, whatever the command name");
    fuzz::require(fields->parent == ppid && fields->processGroup == pgrp &&
                      fields->ttyNr == static_cast<unsigned long>(static_cast<long long>(tty)) &&
                      fields->foregroundGroup == tpgid,
                  "the fields are read after the command name, never from it");

    // Any line at all: what comes before its last ')' does not change what is read.
    const std::string raw = comm + rest;
    const auto read = ProcProcessInspector::parseStat(raw);
    const std::size_t close = raw.rfind(')');
    fuzz::require(read.has_value() <= (close != std::string::npos), "a line without ')' has no fields");
    if (close != std::string::npos) {
        const auto again = ProcProcessInspector::parseStat("1 (x" + raw.substr(close));
        fuzz::require(read.has_value() == again.has_value() &&
                          (!read || (read->parent == again->parent && read->ttyNr == again->ttyNr &&
                                     read->processGroup == again->processGroup &&
                                     read->foregroundGroup == again->foregroundGroup)),
                      "nothing before the last ')' is read as a field");
    }
}

std::string block(const Environment& environment) {
    std::string text;
    for (const auto& [name, value] : environment)
        text += name + "=" + value + '\0';
    return text;
}

void checkEnvironment(const std::string& bytes) {
    const Environment environment = ProcProcessInspector::parseEnvironment(bytes);
    for (const auto& [name, value] : environment) {
        fuzz::require(
            !name.empty() && name.find('=') == std::string::npos && name.find('\0') == std::string::npos,
            "a name is split at the first '=' and never empty");
        fuzz::require(value.find('\0') == std::string::npos, "a value ends at a NUL");
        fuzz::require(name.size() + 1 + value.size() <= bytes.size(),
                      "an entry is never longer than the input");
        fuzz::require(bytes.find(std::string(name) + "=" + value) != std::string::npos,
                      "an entry is read as it stands in the block");
    }
    fuzz::require(ProcProcessInspector::parseEnvironment(block(environment)) == environment,
                  "an environment written back as a block reads the same");
    if (!environment.empty()) {
        // A variable named twice: the first value counts, as for getenv().
        const auto& [name, value] = *environment.begin();
        const std::string other = value + "x";
        fuzz::require(
            ProcProcessInspector::parseEnvironment(bytes + '\0' + name + "=" + other).at(name) == value,
            "a later value of a variable does not replace the first");
        fuzz::require(
            ProcProcessInspector::parseEnvironment(name + "=" + other + '\0' + bytes).at(name) == other,
            "an earlier value of a variable is the one kept");
    }

    // What the agent's identity keeps of it: only values of the right shape, as they stand.
    const AgentIdentity identity = AgentIdentityReader::fromEnvironment(42, std::nullopt, environment);
    const auto valueIs = [&](const std::optional<std::string>& kept, const char* name) {
        const auto found = environment.find(name);
        return !kept || (found != environment.end() && found->second == *kept);
    };
    const auto digits = [](const std::optional<std::string>& kept) {
        return !kept || (!kept->empty() && std::all_of(kept->begin(), kept->end(),
                                                       [](char c) { return c >= '0' && c <= '9'; }));
    };
    fuzz::require(valueIs(identity.kittyWindowId, "KITTY_WINDOW_ID") && digits(identity.kittyWindowId),
                  "a kitty window is its variable's number");
    fuzz::require(valueIs(identity.weztermPane, "WEZTERM_PANE") && digits(identity.weztermPane),
                  "a WezTerm pane is its variable's number");
    fuzz::require(valueIs(identity.windowId, "WINDOWID") && digits(identity.windowId),
                  "a window id is its variable's number");
    fuzz::require(valueIs(identity.kittyListenOn, "KITTY_LISTEN_ON") &&
                      valueIs(identity.weztermSocket, "WEZTERM_UNIX_SOCKET") &&
                      valueIs(identity.termProgram, "TERM_PROGRAM"),
                  "a kept value is its variable's, as it stands");
    fuzz::require(identity.tmuxPane.has_value() == identity.tmuxSocket.has_value() &&
                      valueIs(identity.tmuxPane, "TMUX_PANE"),
                  "a tmux pane is kept only with its server");
    if (identity.tmuxSocket) {
        const std::string& tmux = environment.at("TMUX");
        fuzz::require(tmux.rfind(*identity.tmuxSocket + ",", 0) == 0, "the tmux socket is the start of TMUX");
    }
    fuzz::require(!identity.tty && identity.pid == 42,
                  "the environment names no terminal device and no process");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string input = fuzz::text(data + 1, size - 1);
    const std::size_t length = std::min<std::size_t>(data[0], input.size());
    const std::string comm = input.substr(0, length);
    const std::string rest = input.substr(length);
    checkStat(comm, rest);
    checkEnvironment(rest);
    return 0;
}
