#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/Eventually.h"
#include "support/FileContents.h"

namespace kestrine::test {

// A real HTTP server on 127.0.0.1 that serves the files of one folder (Python's http.server) on a
// port the system picks; absent files answer 404. Stopped when the object goes.
class FolderServer {
public:
    explicit FolderServer(const std::filesystem::path& folder)
        : announcements_(folder.parent_path() / (folder.filename().string() + "-server.log")) {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(announcements_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int null = ::open("/dev/null", O_RDWR);
            if (out < 0 || null < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(null, STDERR_FILENO) < 0 ||
                ::dup2(null, STDIN_FILENO) < 0)
                ::_exit(126);
            ::execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                     "--directory", folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // It announces "Serving HTTP on 127.0.0.1 port N" once it listens.
        std::string text;
        std::size_t port = std::string::npos;
        if (!eventually([&] {
                text = fileContents(announcements_);
                port = text.find(" port ");
                return port != std::string::npos && text.find(' ', port + 6) != std::string::npos;
            }))
            throw std::runtime_error("the folder server did not start: " + text);
        address_ = "http://127.0.0.1:" + text.substr(port + 6, text.find(' ', port + 6) - port - 6);
    }
    ~FolderServer() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        std::filesystem::remove(announcements_);
    }
    FolderServer(const FolderServer&) = delete;
    FolderServer& operator=(const FolderServer&) = delete;

    // "http://127.0.0.1:PORT", without a slash at the end.
    const std::string& address() const { return address_; }

private:
    std::filesystem::path announcements_;
    pid_t pid_ = -1;
    std::string address_;
};

}  // namespace kestrine::test
