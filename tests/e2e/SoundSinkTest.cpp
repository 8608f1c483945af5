// The real sound path: our player, libcanberra and a private PulseAudio server whose only output is a
// FIFO, read back here as raw samples. A sound that reached the server shows up as loud samples.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/prefs/AppDefaults.h"
#include "core/store/RequestStore.h"
#include "core/store/SoundLibrary.h"
#include "core/util/Uuid.h"
#include "platform/linux/CanberraSoundPlayer.h"
#include "support/Eventually.h"
#include "support/LogCapture.h"
#include "support/ManualMainQueue.h"
#include "support/TempHome.h"

extern char** environ;

namespace kestrine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the sink writes: 16-bit little-endian stereo at 44.1 kHz.
constexpr int sinkRate = 44100;
constexpr int sinkChannels = 2;
// About -30 dBFS: far above the rounding noise of resampling, far below our sounds' peaks.
constexpr int loud = 1000;

const SoundLibrary library{KESTRINE_SOUNDS_DIR};

std::size_t countLoud(const std::int16_t* samples, std::size_t count) {
    std::size_t result = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::abs(static_cast<int>(samples[i])) > loud)
            ++result;
    }
    return result;
}

std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// How many loud samples a sound file should turn into on the sink: its own loud samples, scaled by the
// sink's rate and channel count.
std::size_t expectedLoudSamples(const std::string& name) {
    std::ifstream in(*library.fileFor(name), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto channels = littleEndian(bytes, 22, 2);
    const auto rate = littleEndian(bytes, 24, 4);
    std::size_t at = 12;  // the chunks after "RIFF", size, "WAVE"
    while (at + 8 <= bytes.size() && bytes.compare(at, 4, "data") != 0)
        at += 8 + littleEndian(bytes, at + 4, 4);
    const auto size = littleEndian(bytes, at + 4, 4);
    std::vector<std::int16_t> samples(size / 2);
    std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
    return countLoud(samples.data(), samples.size()) * sinkRate / rate * sinkChannels / channels;
}

// A PulseAudio server of the test's own in a temporary folder: no configuration of the machine's, one
// sink writing into a FIFO, one socket. This process's PULSE_SERVER points at it while it runs.
class PulseServer {
public:
    explicit PulseServer(const fs::path& folder) : folder_(folder) {
        fs::create_directories(folder_ / "runtime");
        fs::permissions(folder_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        const auto fifo = folder_ / "sink.fifo";
        const auto socket = folder_ / "native";
        if (::mkfifo(fifo.c_str(), 0600) != 0) {
            failure_ = "mkfifo failed";
            return;
        }
        // Opened before the server so that its writes always have a reader.
        sink_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);

        std::vector<std::string> args = {
            "pulseaudio",
            "-n",
            "--daemonize=no",
            "--exit-idle-time=-1",
            "--disallow-exit",
            "--use-pid-file=false",
            "--log-target=stderr",
            "-L",
            "module-pipe-sink file=" + fifo.string() + " sink_name=fifo format=s16le rate=" +
                std::to_string(sinkRate) + " channels=" + std::to_string(sinkChannels),
            "-L",
            "module-native-protocol-unix auth-anonymous=1 socket=" + socket.string()};
        std::map<std::string, std::string> overrides = {{"HOME", folder_.string()},
                                                        {"XDG_RUNTIME_DIR", (folder_ / "runtime").string()},
                                                        {"XDG_CONFIG_HOME", (folder_ / "config").string()}};
        std::vector<std::string> env;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            if (!overrides.count(text.substr(0, text.find('='))))
                env.push_back(text);
        }
        for (const auto& [key, value] : overrides)
            env.push_back(key + "=" + value);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const auto log = (folder_ / "pulseaudio.log").string();
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const auto argv = pointers(args);
        const auto envp = pointers(env);
        const int spawned = ::posix_spawnp(&pid_, "pulseaudio", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            pid_ = -1;
            failure_ = std::string("pulseaudio did not start: ") + std::strerror(spawned);
            return;
        }
        const bool up = test::eventually([&] { return exited() || accepts(socket); });
        if (!up || exited()) {
            failure_ = "pulseaudio did not come up; its log:\n" + readLog();
            return;
        }
        const char* previous = std::getenv("PULSE_SERVER");
        savedServer_ = previous ? std::optional<std::string>(previous) : std::nullopt;
        ::setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
    }

    ~PulseServer() {
        if (savedServer_) {
            ::setenv("PULSE_SERVER", savedServer_->c_str(), 1);
        } else {
            ::unsetenv("PULSE_SERVER");
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (sink_ >= 0)
            ::close(sink_);
    }

    // Empty when the server runs; otherwise why it does not.
    const std::string& failure() const { return failure_; }

    // Reads what the sink writes until `enough` loud samples have come or `limit` has passed; returns
    // how many came.
    std::size_t loudSamples(std::size_t enough, std::chrono::milliseconds limit = 10s) {
        std::size_t counted = 0;
        std::vector<std::int16_t> buffer(16384);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (counted < enough && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{sink_, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            const auto got = ::read(sink_, buffer.data(), buffer.size() * sizeof(std::int16_t));
            if (got > 0)
                counted += countLoud(buffer.data(), static_cast<std::size_t>(got) / sizeof(std::int16_t));
        }
        return counted;
    }

private:
    static std::vector<char*> pointers(std::vector<std::string>& texts) {
        std::vector<char*> result;
        for (auto& text : texts)
            result.push_back(text.data());
        result.push_back(nullptr);
        return result;
    }

    bool exited() {
        if (pid_ <= 0)
            return true;
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_)
            pid_ = -1;
        return pid_ <= 0;
    }

    static bool accepts(const fs::path& socket) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }

    std::string readLog() const {
        std::ifstream in(folder_ / "pulseaudio.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    fs::path folder_;
    pid_t pid_ = -1;
    int sink_ = -1;
    std::string failure_;
    std::optional<std::string> savedServer_;
};

class SoundSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pulse.failure().empty())
            GTEST_SKIP() << "no private sound server on this machine: " << pulse.failure();
    }

    test::TempHome home;
    PulseServer pulse{home.path() / "pulse"};
    CanberraSoundPlayer player{library};
};

TEST_F(SoundSinkTest, ANewRequestPlaysItsSoundToTheEnd) {
    test::ManualMainQueue queue;
    AppDefaults defaults{home.path() / "preferences.json"};
    RequestStore store{queue, queue, defaults, player};

    store.addRequest(std::make_shared<PendingRequest>(Uuid::random(), "s1", "/work/project", "Bash",
                                                      std::map<std::string, AnyCodable>{}, "", std::nullopt,
                                                      queue.now(), [](const HookResponse&) {}));

    // Most of the clip, not merely its start: a player that cut sounds short fails here.
    const auto expected = expectedLoudSamples("Purr");
    EXPECT_GE(pulse.loudSamples(expected * 8 / 10), expected * 8 / 10);
}

TEST_F(SoundSinkTest, ASecondSoundDoesNotCutTheFirstShort) {
    const auto longer = expectedLoudSamples("Submarine");
    const auto shorter = expectedLoudSamples("Tink");
    ASSERT_LT(shorter * 2, longer) << "the check below needs the second sound to be much shorter";

    player.play("Submarine");
    player.play("Tink");

    EXPECT_GE(pulse.loudSamples(longer * 8 / 10), longer * 8 / 10);
}

// Without any sound server: nothing plays and nothing fails; the first failure is one log line, and a
// name that is not ours never even reaches the sound service.
TEST(SoundPlayerWithoutServerTest, StaysQuietAfterOneLogLine) {
    test::TempHome home;
    struct Case {
        std::vector<std::string> names;
        std::size_t lines;
    };
    for (const auto& [names, lines] :
         std::vector<Case>{{{"Nope", "purr"}, 0}, {{"Purr", "Glass", "Purr"}, 1}}) {
        // Only the Pulse driver, at a socket where nothing listens: no fallback to a real device.
        ::setenv("CANBERRA_DRIVER", "pulse", 1);
        ::setenv("PULSE_SERVER", ("unix:" + (home.path() / "nothing-here").string()).c_str(), 1);
        test::LogCapture log;
        {
            CanberraSoundPlayer player{library};
            for (const auto& name : names)
                player.play(name);
        }  // waits for the plays it was asked for
        ::unsetenv("CANBERRA_DRIVER");
        ::unsetenv("PULSE_SERVER");
        ASSERT_EQ(log.lines().size(), lines) << names.front();
        if (lines) {
            EXPECT_EQ(log.lines()[0].rfind("[SoundPlayer] Cannot play ", 0), 0u) << log.lines()[0];
        }
    }
}

}  // namespace
}  // namespace kestrine
