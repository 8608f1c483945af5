/*
 * Gathers facts about this machine for Doctor::examine() and prints its verdicts. run() fills a
 * Doctor::Machine, partly with values read at once (port, display variables, kitty path) and
 * partly with callbacks that do their probing when called. printFindings() then turns the findings
 * into lines and into the exit code of the command.
 */
#include "app/cli/DoctorCommand.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "core/prefs/HookPort.h"
#include "core/terminal/ProcProcessInspector.h"
#include "core/terminal/TmuxBackend.h"
#include "core/util/ProcListenerTable.h"
#include "net/CurlHttpClient.h"

namespace kestrine {
namespace {

// Tries the folders of $PATH in turn: "/usr/bin::/bin" gives /usr/bin/tmux, then /bin/tmux. The
// empty entry between the colons is skipped, and an unset $PATH finds nothing.
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// A variable that is set but empty counts as unset; both give nullopt.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? std::optional<std::string>(value) : std::nullopt;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        err << "usage: kestrine doctor\n";
        return 2;
    }
    Doctor::Machine machine;
    machine.installed = onPath;
    machine.port = HookPort::current();
    // The callbacks copy the port instead of referring to `machine`, so they stay valid wherever
    // the struct is copied.
    machine.portHolder = [port = machine.port] { return PortHolder::examine(ProcListenerTable(), port); };
    machine.serverAnswers = [port = machine.port] {
        CurlHttpClient http;
        return http.get("http://127.0.0.1:" + std::to_string(port) + "/health", std::chrono::seconds(2))
                   .status == 200;
    };
    machine.tmuxServers = [] {
        const TmuxBackend tmux(TmuxBackend::defaultSocketFolders(), std::make_shared<ProcProcessInspector>());
        // Counts sockets, not panes: three sockets listing 4, 1 and 0 panes give 2.
        std::size_t running = 0;
        for (const std::string& socket : tmux.serverSockets())
            running += tmux.listPanes(socket).empty() ? 0 : 1;
        return running;
    };
    machine.display = variable("DISPLAY");
    machine.waylandDisplay = variable("WAYLAND_DISPLAY");
    machine.kittyConfig = Doctor::kittyConfigPath();
    return printFindings(Doctor::examine(machine), out);
}

}  // namespace

int printFindings(const std::vector<Doctor::Finding>& findings, std::ostream& out) {
    // A single needsFix finding makes this 1 for good; the other verdicts leave it as it is, and
    // an empty list gives 0.
    int status = 0;
    for (const Doctor::Finding& finding : findings) {
        const char* mark = finding.verdict == Doctor::Verdict::ok         ? "ok  "
                           : finding.verdict == Doctor::Verdict::needsFix ? "FIX "
                                                                          : "--  ";
        out << mark << finding.topic << ": " << finding.text << "\n";
        if (finding.verdict == Doctor::Verdict::needsFix) {
            out << "    fix: " << finding.fix << "\n";
            status = 1;
        }
    }
    return status;
}

Command makeDoctorCommand() {
    return {"doctor", "doctor", "check what Kestrine can reach on this machine, and how to fix the rest",
            run};
}

}  // namespace kestrine
