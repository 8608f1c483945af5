#pragma once

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace kestrine::test {

// Another process that opens `count` connections to 127.0.0.1:`port`, sends nothing and holds them:
// as this user, or (under root) as `user`. It says how many it opened, and on request how many of
// them the server still holds open. The child is forked from a test with threads running, so it only
// makes system calls, into memory set aside before the fork.
class Flooder {
public:
    Flooder(unsigned short port, int count, std::optional<uid_t> user = std::nullopt) : polls_(count) {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            flood(port, user, toChild[0], fromChild[1]);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        commands_ = toChild[1];
        answers_ = fromChild[0];
        opened_ = answer();
    }
    ~Flooder() {
        if (commands_ >= 0)
            ::close(commands_);
        if (answers_ >= 0)
            ::close(answers_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Flooder(const Flooder&) = delete;
    Flooder& operator=(const Flooder&) = delete;

    // How many connections were opened; -1 when the child did not say.
    int opened() const { return opened_; }

    // How many of them the server has not closed; -1 when the child did not say.
    int stillOpen() {
        const char ask = 'c';
        return ::write(commands_, &ask, 1) == 1 ? answer() : -1;
    }

private:
    [[noreturn]] void flood(unsigned short port, std::optional<uid_t> user, int commands, int answers) {
        if (user && (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0))
            ::_exit(3);
        // The test may have lowered the limit it shares with the server; the flood is another process.
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int opened = 0;
        for (auto& poll : polls_) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0)
                break;
            poll = {fd, POLLIN | POLLRDHUP, 0};
            ++opened;
        }
        tell(answers, opened);
        // A connection the server closed reads as ended or reset; an open one shows nothing.
        for (char command; ::read(commands, &command, 1) == 1;) {
            ::poll(polls_.data(), opened, 0);
            int open = 0;
            for (int i = 0; i < opened; ++i)
                open += polls_[i].revents == 0 ? 1 : 0;
            tell(answers, open);
        }
        ::_exit(0);
    }

    static void tell(int fd, int value) {
        if (::write(fd, &value, sizeof value) != sizeof value)
            ::_exit(4);
    }

    int answer() {
        // Bounded, so that a child that hangs fails the test instead of stopping it.
        pollfd ready{answers_, POLLIN, 0};
        int value = -1;
        if (::poll(&ready, 1, 60'000) != 1 || ::read(answers_, &value, sizeof value) != sizeof value)
            return -1;
        return value;
    }

    std::vector<pollfd> polls_;
    pid_t pid_ = -1;
    int commands_ = -1;
    int answers_ = -1;
    int opened_ = -1;
};

}  // namespace kestrine::test
