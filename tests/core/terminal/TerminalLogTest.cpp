#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/terminal/TerminalLog.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;

TimePoint at(int year, int month, int day, int hour, int minute, int second, int millis = 0) {
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    return std::chrono::system_clock::from_time_t(timegm(&utc)) + std::chrono::milliseconds(millis);
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(TerminalLog, AppendsLinesToAPrivateFile) {
    test::TempHome home;
    const fs::path log = home.path() / "kestrine.log";
    TerminalLog::append(log, "sendText: \"hi\" \u2192 cwd: /w", at(2025, 6, 1, 10, 20, 30, 999));
    TerminalLog::append(log, "second", at(2025, 12, 31, 23, 59, 59));

    EXPECT_EQ(contents(log),
              "[2025-06-01T10:20:30Z] [TerminalBridge] sendText: \"hi\" \u2192 cwd: /w\n"
              "[2025-12-31T23:59:59Z] [TerminalBridge] second\n");
    struct stat info {};
    ASSERT_EQ(::stat(log.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(TerminalLog, NeverWritesThroughALinkOrIntoSomeoneElsesFile) {
    test::TempHome home;
    const fs::path log = home.path() / "kestrine.log";
    const fs::path target = home.write("victim", "precious\n");
    const TimePoint now = at(2025, 6, 1, 0, 0, 0);

    // A symbolic link planted at the log's name: the target stays as it was.
    fs::create_symlink(target, log);
    TerminalLog::append(log, "line", now);
    EXPECT_EQ(contents(target), "precious\n");
    EXPECT_TRUE(fs::is_symlink(log));
    fs::remove(log);

    // A hard link to one of the user's own files: that file stays as it was.
    fs::create_hard_link(target, log);
    TerminalLog::append(log, "line", now);
    EXPECT_EQ(contents(target), "precious\n");
    fs::remove(log);

    // A FIFO at the log's name neither blocks nor receives anything.
    ASSERT_EQ(::mkfifo(log.c_str(), 0666), 0);
    TerminalLog::append(log, "line", now);
    EXPECT_TRUE(fs::is_fifo(log));
    fs::remove(log);

    // A file that belongs to another user is left alone (only root can set that up).
    if (::geteuid() == 0) {
        std::ofstream(log) << "theirs\n";
        ::chmod(log.c_str(), 0666);
        ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
        TerminalLog::append(log, "line", now);
        EXPECT_EQ(contents(log), "theirs\n");
    }
}

}  // namespace
}  // namespace kestrine
