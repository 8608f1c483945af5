#include "core/util/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string_view>

extern char** environ;

namespace kestrine {
namespace {

void closeIfOpen(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Writes the input and reads the output at the same time, so that neither pipe can fill up and leave
// both processes waiting on each other. Returns false when the deadline passed first.
bool exchange(int inFd, const std::string& input, int outFd, std::string& output,
              std::chrono::steady_clock::time_point deadline) {
    bool inTime = true;
    std::size_t written = 0;
    char buffer[4096];
    while (outFd >= 0 || inFd >= 0) {
        pollfd fds[2];
        int count = 0;
        int outIndex = -1, inIndex = -1;
        if (outFd >= 0) {
            fds[count] = {outFd, POLLIN, 0};
            outIndex = count++;
        }
        if (inFd >= 0) {
            fds[count] = {inFd, POLLOUT, 0};
            inIndex = count++;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            inTime = false;
            break;
        }
        const int ready = ::poll(fds, count, static_cast<int>(std::min<long long>(left.count(), 60'000)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (inIndex >= 0 && fds[inIndex].revents != 0) {
            if (written < input.size()) {
                ssize_t n = ::write(inFd, input.data() + written, input.size() - written);
                if (n > 0)
                    written += static_cast<std::size_t>(n);
                else if (n < 0 && errno != EINTR && errno != EAGAIN)
                    written = input.size();
            }
            if (written >= input.size() || (fds[inIndex].revents & (POLLERR | POLLHUP)))
                closeIfOpen(inFd);
        }
        if (outIndex >= 0 && fds[outIndex].revents != 0) {
            ssize_t n = ::read(outFd, buffer, sizeof buffer);
            if (n > 0)
                output.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                closeIfOpen(outFd);
        }
    }
    closeIfOpen(inFd);
    closeIfOpen(outFd);
    return inTime;
}

// A pipe whose ends are not inherited by other programs we start (the child gets its own copies
// through dup2). pipe2 would do this in one step but is not available everywhere, so the caller
// holds spawnMutex() from here until the spawn: no other thread of ours can start a program that
// inherits an end in between (a stray write end would keep our read from ever seeing its end).
std::mutex& spawnMutex() {
    static std::mutex mutex;
    return mutex;
}

bool openPipe(int fds[2]) {
    if (::pipe(fds) != 0)
        return false;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return true;
}

}  // namespace

ProcessRunner::Result ProcessRunner::run(const std::vector<std::string>& argv,
                                         const std::optional<std::string>& input,
                                         std::chrono::milliseconds timeout, const Environment& environment) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Result result;
    if (argv.empty())
        return result;

    std::unique_lock spawnLock(spawnMutex());
    int outPipe[2] = {-1, -1};
    int inPipe[2] = {-1, -1};
    if (!openPipe(outPipe))
        return result;
    if (input && !openPipe(inPipe)) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input) {
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    // Our environment with the given variables in place of ours of the same name.
    std::vector<std::string> entries;
    std::vector<char*> variables;
    if (!environment.empty()) {
        for (const auto& [name, value] : environment)
            entries.push_back(name + "=" + value);
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view text(*entry);
            const bool replaced =
                std::any_of(environment.begin(), environment.end(), [&](const auto& variable) {
                    return text.size() > variable.first.size() &&
                           text.substr(0, variable.first.size()) == variable.first &&
                           text[variable.first.size()] == '=';
                });
            if (!replaced)
                variables.push_back(*entry);
        }
        for (std::string& entry : entries)
            variables.push_back(entry.data());
        variables.push_back(nullptr);
    }

    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(),
                                       environment.empty() ? environ : variables.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    if (input)
        ::close(inPipe[0]);
    spawnLock.unlock();
    if (spawned != 0) {
        ::close(outPipe[0]);
        if (input)
            ::close(inPipe[1]);
        return result;
    }
    result.launched = true;
    // Our ends never block: poll says when each may move, and a write takes what fits.
    ::fcntl(outPipe[0], F_SETFL, ::fcntl(outPipe[0], F_GETFL) | O_NONBLOCK);
    if (input)
        ::fcntl(inPipe[1], F_SETFL, ::fcntl(inPipe[1], F_GETFL) | O_NONBLOCK);

    // A child that exits without reading its input must not kill us with SIGPIPE: block the signal on
    // this thread while writing and swallow one that became pending.
    sigset_t pipeSignal, previousMask;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
    const bool inTime =
        exchange(input ? inPipe[1] : -1, input.value_or(std::string()), outPipe[0], result.output, deadline);
    sigset_t pending;
    sigemptyset(&pending);
    int caught = 0;
    if (::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1)
        ::sigwait(&pipeSignal, &caught);
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

    // A program that hangs (a stuck tmux server, lsof on a dead network mount) must not hang us.
    if (!inTime)
        ::kill(pid, SIGKILL);
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    result.exitCode = (inTime && reaped == pid && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace kestrine
