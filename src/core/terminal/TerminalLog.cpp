#include "core/terminal/TerminalLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

namespace kestrine {

std::string TerminalLog::line(std::string_view message, TimePoint now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string text = "[";
    text += stamp;
    text += "] [TerminalBridge] ";
    text += message;
    text += '\n';
    return text;
}

void TerminalLog::append(const std::filesystem::path& file, std::string_view message, TimePoint now) {
    // O_NONBLOCK keeps a planted FIFO from hanging the open; the type test below then rejects it.
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return;
    struct stat info {};
    // A second name (a hard link planted in the shared folder) would make us append to another file.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        info.st_nlink == 1) {
        const std::string text = line(message, now);
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
            if (n <= 0)
                break;
            written += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
}

}  // namespace kestrine
