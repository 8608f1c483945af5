#include "app/cli/ServiceCommand.h"

#include "core/prefs/HookPort.h"
#include "core/util/AtomicFile.h"
#include "core/util/Paths.h"
#include "core/util/ProcessRunner.h"

namespace kestrine {
namespace {

// Both halves of the hook address: a machine without IPv6 keeps the first when the second fails.
const std::vector<std::string> socketUnits = {"kestrine.socket", "kestrine-ipv6.socket"};

const char* usage = "usage: kestrine service enable|disable|status\n";

std::vector<std::string> systemctlCall(const std::string& systemctl, std::vector<std::string> words,
                                       const std::vector<std::string>& units) {
    std::vector<std::string> argv{systemctl, "--user"};
    argv.insert(argv.end(), words.begin(), words.end());
    argv.insert(argv.end(), units.begin(), units.end());
    return argv;
}

std::string describe(const std::vector<std::string>& argv) {
    std::string text;
    for (const std::string& word : argv)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// Runs systemctl; a failure is told on `err` with the command, since systemctl's own explanation goes
// to its standard error, which the user sees only when running it.
bool change(const std::vector<std::string>& argv, std::ostream& err) {
    const ProcessRunner::Result result = ProcessRunner::run(argv, std::nullopt, std::chrono::seconds(30));
    if (result.succeeded())
        return true;
    if (!result.launched)
        err << "kestrine service: cannot run " << argv.front()
            << ": starting Kestrine on the first hook needs systemd\n";
    else
        err << "kestrine service: '" << describe(argv) << "' failed (exit " << result.exitCode
            << "); the units come with the Debian package\n";
    return false;
}

namespace fs = std::filesystem;

// The drop-in of `unit` that moves its address to the port; nothing for the usual port, which the
// units themselves name.
fs::path dropIn(const fs::path& unitFolder, const std::string& unit) {
    return unitFolder / (unit + ".d") / "hook-port.conf";
}

std::string dropInText(const std::string& unit, unsigned short port) {
    const std::string address =
        (unit == socketUnits.front() ? "127.0.0.1:" : "[::1]:") + std::to_string(port);
    // The empty assignment clears the unit's own address before ours is added.
    return "# Written by `kestrine service enable` from Kestrine's \"hookPort\" preference.\n"
           "[Socket]\nListenStream=\nListenStream=" +
           address + "\n";
}

// Makes the drop-ins say `port`; true when a file was written or removed, false when they already
// did. A failure is told on `err` and leaves `*failed` set.
bool placeDropIns(const fs::path& unitFolder, unsigned short port, bool* failed, std::ostream& err) {
    bool changed = false;
    for (const std::string& unit : socketUnits) {
        const fs::path file = dropIn(unitFolder, unit);
        std::error_code error;
        if (port == HookPort::defaultPort) {
            changed = fs::remove(file, error) || changed;
            fs::remove(file.parent_path(), error);  // only when empty
            continue;
        }
        const std::string text = dropInText(unit, port);
        if (AtomicFile::read(file) == text)
            continue;
        fs::create_directories(file.parent_path(), error);
        if (const Status written = AtomicFile::write(file, text, {0644, false, AtomicFile::Links::follow});
            !written) {
            err << "kestrine service: cannot write " << file.string() << ": " << written.message() << "\n";
            *failed = true;
            return changed;
        }
        changed = true;
    }
    return changed;
}

}  // namespace

int runServiceCommand(const std::string& systemctl, const std::vector<std::string>& args, unsigned short port,
                      const fs::path& unitFolder, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
        err << usage;
        return 2;
    }
    const std::string& word = args.front();
    if (word == "enable") {
        bool failed = false;
        const bool moved = placeDropIns(unitFolder, port, &failed, err);
        if (failed)
            return 1;
        // Listening sockets keep their address until restarted with the units read again.
        if (moved && !change({systemctl, "--user", "daemon-reload"}, err))
            return 1;
        if (!change(systemctlCall(systemctl, {"enable", "--now"}, socketUnits), err))
            return 1;
        if (moved && !change(systemctlCall(systemctl, {"restart"}, socketUnits), err))
            return 1;
        out << "Kestrine now starts on the first hook after each login (kestrine.socket, port " << port
            << ").\n";
        return 0;
    }
    if (word == "disable") {
        // A running Kestrine keeps running; only the next start on a hook is off.
        if (!change(systemctlCall(systemctl, {"disable", "--now"}, socketUnits), err))
            return 1;
        out << "Kestrine no longer starts on a hook; while it is not running, hooks find the port closed.\n";
        return 0;
    }
    if (word == "status") {
        const auto quietly = [&](const char* question) {
            return ProcessRunner::run(systemctlCall(systemctl, {question, "--quiet"}, {socketUnits.front()}))
                .succeeded();
        };
        if (!quietly("is-enabled"))
            out << "disabled\n";
        else if (quietly("is-active"))
            out << "enabled, listening on 127.0.0.1:" << port << "\n";
        else
            out << "enabled, not listening (see: systemctl --user status kestrine.socket)\n";
        return 0;
    }
    err << usage;
    return 2;
}

Command makeServiceCommand() {
    return Command{"service", "service enable|disable|status",
                   "start Kestrine on the first hook (systemd user units kestrine.socket)",
                   [](const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
                       return runServiceCommand("systemctl", args, HookPort::current(),
                                                Paths::configDir().parent_path() / "systemd" / "user", out,
                                                err);
                   }};
}

}  // namespace kestrine
