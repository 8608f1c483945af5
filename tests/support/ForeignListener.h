#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace kestrine::test {

// Moves this process into a network namespace of its own with its loopback interface up, so that a
// test may take the real hook port without meeting anyone else's. Threads started later follow it.
// Needs root; returns why it could not, empty when done.
inline std::string enterPrivateNetwork() {
    if (::geteuid() != 0)
        return "a private network namespace needs root";
    if (::unshare(CLONE_NEWNET) != 0)
        return std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    if (fd >= 0)
        ::close(fd);
    return up ? "" : std::string("bringing lo up: ") + std::strerror(errno);
}

// A program of another user (nobody) listening on `address` and `port`: a child process that takes the
// address after giving up root, and keeps every byte sent to it for received().
class ForeignListener {
public:
    static constexpr uid_t nobody = 65534;

    ForeignListener(const std::string& address, unsigned short port) {
        int ready[2], data[2];
        if (::pipe(ready) != 0 || ::pipe(data) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(data[0]);
            listenAsNobody(address, port, ready[1], data[1]);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(data[1]);
        data_ = data[0];
        char answer = 0;
        listening_ = ::read(ready[0], &answer, 1) == 1 && answer == 'L';
        ::close(ready[0]);
    }
    ~ForeignListener() { stop(); }
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;

    bool listening() const { return listening_; }

    // Everything sent to it, once it is stopped.
    std::string received() {
        stop();
        return received_;
    }

private:
    static void listenAsNobody(const std::string& address, unsigned short port, int ready, int data) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            (void)!::write(ready, "F", 1);
            return;
        }
        sockaddr_storage storage{};
        socklen_t length = 0;
        const bool v6 = address.find(':') != std::string::npos;
        if (v6) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(port);
            ::inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr);
            length = sizeof *in6;
        } else {
            auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
            in4->sin_family = AF_INET;
            in4->sin_port = htons(port);
            ::inet_pton(AF_INET, address.c_str(), &in4->sin_addr);
            length = sizeof *in4;
        }
        const int server = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (v6)
            ::setsockopt(server, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
            ::listen(server, 16) != 0) {
            (void)!::write(ready, "F", 1);
            return;
        }
        (void)!::write(ready, "L", 1);
        for (;;) {
            const int client = ::accept(server, nullptr, nullptr);
            if (client < 0)
                continue;
            char buffer[4096];
            for (ssize_t n; (n = ::read(client, buffer, sizeof buffer)) > 0;)
                (void)!::write(data, buffer, static_cast<std::size_t>(n));
            ::close(client);
        }
    }

    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (data_ >= 0) {
            char buffer[4096];
            for (ssize_t n; (n = ::read(data_, buffer, sizeof buffer)) > 0;)
                received_.append(buffer, static_cast<std::size_t>(n));
            ::close(data_);
            data_ = -1;
        }
    }

    pid_t pid_ = -1;
    int data_ = -1;
    bool listening_ = false;
    std::string received_;
};

}  // namespace kestrine::test
