/*
 * Forks a child that opens one file and then turns into `sleep`, which keeps the descriptor until
 * the destructor kills it or sixty seconds pass. The constructor does not wait for the child, so
 * the file may not be open yet when it returns.
 */
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace kestrine::test {

// A process that runs `sleep` with a file held open, either on a pseudo-terminal of its own or without
// any controlling terminal.
class HoldingProcess {
public:
    HoldingProcess(const std::filesystem::path& held, const std::filesystem::path& cwd, bool onTerminal) {
        if (onTerminal) {
            pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        } else {
            pid_ = ::fork();
            if (pid_ == 0)
                ::setsid();
        }
        if (pid_ == 0) {
            // Opened without O_CLOEXEC, so the descriptor survives execlp() and `sleep` holds it.
            if (::chdir(cwd.c_str()) != 0 || ::open(held.c_str(), O_RDONLY) < 0)
                ::_exit(126);
            ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Without a pseudo-terminal master_ stays -1, and tty_ is left empty.
        char name[128] = {};
        if (master_ >= 0 && ::ptsname_r(master_, name, sizeof name) == 0)
            tty_ = name;
    }
    ~HoldingProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            ::close(master_);
    }

    int pid() const { return pid_; }
    const std::string& tty() const { return tty_; }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    std::string tty_;
};

}  // namespace kestrine::test
