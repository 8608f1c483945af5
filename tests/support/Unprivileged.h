#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/util/Status.h"
#include "support/TempHome.h"

namespace kestrine::test {

// Whether another user can reach `folder` at all: every folder above it must let others pass. A
// throwaway root made with mktemp (its "/" is private) closes everything to them.
inline bool othersCanReach(const std::filesystem::path& folder) {
    for (std::filesystem::path above = folder.parent_path();; above = above.parent_path()) {
        struct stat info {};
        if (::stat(above.c_str(), &info) != 0 || !(info.st_mode & S_IXOTH))
            return false;
        if (above == above.root_path())
            return true;
    }
}

// Runs `operation` as a user whom folder permissions bind. Root ignores them, so under root the
// operation runs in a child process that first gives the temporary home to "nobody" and becomes it.
inline Status runUnprivileged(const test::TempHome& home, const std::function<Status()>& operation) {
    if (::geteuid() != 0)
        return operation();
    constexpr uid_t nobody = 65534;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        EXPECT_EQ(::lchown(entry.path().c_str(), nobody, nobody), 0) << entry.path();
    }
    EXPECT_EQ(::chown(home.path().c_str(), nobody, nobody), 0);

    int channel[2];
    if (::pipe(channel) != 0)
        return Status::failure("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(3);
        const Status result = operation();
        const std::string& message = result.message();
        if (::write(channel[1], message.data(), message.size()) < 0)
            ::_exit(4);
        ::_exit(result.ok() ? 0 : 1);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "the unprivileged child failed to run";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Status::success() : Status::failure(message);
}

}  // namespace kestrine::test
