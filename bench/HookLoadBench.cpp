// Load generator for the hook server: round-trip latency (p50, p99) and requests per second of
// /hooks/pre-tool-use and /hooks/notification over 32 keep-alive connections, first paced at a fixed
// total rate, then as fast as the connections go. The store runs on a main thread of its own, as in
// the app.
#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "core/prefs/AppDefaults.h"
#include "core/store/RequestStore.h"
#include "core/store/SoundPlayer.h"
#include "core/util/Clock.h"
#include "core/util/Log.h"
#include "server/HookServer.h"

namespace {

using namespace kestrine;
using Clock_ = std::chrono::steady_clock;
namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

// A main thread that runs posted tasks in order, and delayed ones when due.
class ThreadMainQueue final : public MainQueue {
public:
    ThreadMainQueue() : thread_([this] { loop(); }) {}
    ~ThreadMainQueue() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void post(Task task) override { postAfter(std::chrono::milliseconds(0), std::move(task)); }
    void postAfter(std::chrono::milliseconds delay, Task task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.emplace(Clock_::now() + delay, std::move(task));
        }
        wake_.notify_all();
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (tasks_.empty()) {
                wake_.wait(lock);
                continue;
            }
            auto it = tasks_.begin();
            if (it->first > Clock_::now()) {
                wake_.wait_until(lock, it->first);
                continue;
            }
            Task task = std::move(it->second);
            tasks_.erase(it);
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<Clock_::time_point, Task> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};

class NoSounds final : public SoundPlayer {
public:
    void play(const std::string&) override {}
};

struct Result {
    std::vector<double> latenciesMs;
    double seconds = 0;
};

// Each connection sends `perConnection` requests, one every `interval` (zero: back to back).
Result drive(unsigned short port, const std::string& token, const std::string& target,
             const std::function<std::string(int, int)>& bodyFor, int connections, int perConnection,
             std::chrono::microseconds interval) {
    std::vector<std::vector<double>> latencies(connections);
    std::vector<std::thread> threads;
    const auto started = Clock_::now();
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&, c] {
            net::io_context context;
            net::ip::tcp::socket socket(context);
            socket.connect({net::ip::make_address("127.0.0.1"), port});
            socket.set_option(net::ip::tcp::no_delay(true));
            beast::flat_buffer buffer;
            // Spread the connections' start over one interval so the load is even.
            auto next = Clock_::now() + interval * c / connections;
            for (int i = 0; i < perConnection; ++i) {
                if (interval.count() > 0) {
                    std::this_thread::sleep_until(next);
                    next += interval;
                }
                http::request<http::string_body> request(http::verb::post, target, 11);
                request.set(http::field::host, "localhost");
                request.set("X-Kestrine-Token", token);
                request.body() = bodyFor(c, i);
                request.prepare_payload();
                const auto sent = Clock_::now();
                http::write(socket, request);
                http::response<http::string_body> response;
                http::read(socket, buffer, response);
                latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock_::now() - sent).count());
                if (response.result_int() != 200) std::fprintf(stderr, "unexpected status %u\n", response.result_int());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    Result result;
    result.seconds = std::chrono::duration<double>(Clock_::now() - started).count();
    for (auto& list : latencies) result.latenciesMs.insert(result.latenciesMs.end(), list.begin(), list.end());
    std::sort(result.latenciesMs.begin(), result.latenciesMs.end());
    return result;
}

double percentile(const std::vector<double>& sorted, double p) {
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
}

void report(const char* name, const char* mode, const Result& result) {
    std::printf("%-22s %-18s requests %6zu  rps %8.0f  p50 %6.3f ms  p99 %6.3f ms\n", name, mode,
                result.latenciesMs.size(), result.latenciesMs.size() / result.seconds,
                percentile(result.latenciesMs, 0.50), percentile(result.latenciesMs, 0.99));
}

}  // namespace

int main() {
    Log::setSink([](std::string_view) {});  // the raw-body lines would measure the terminal, not us
    const auto folder = std::filesystem::temp_directory_path() / ("kestrine-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto transcript = folder / "t.jsonl";
    std::ofstream(transcript) << R"({"type":"user","message":{"content":"run the tests"}})" "\n"
                              << R"({"type":"assistant","message":{"content":[{"type":"text","text":"Done."}]}})" "\n";

    ThreadMainQueue mainQueue;
    SystemClock clock;
    AppDefaults defaults(folder / "preferences.json");
    NoSounds sounds;
    RequestStore store(mainQueue, clock, defaults, sounds);
    HookServer::Options options;
    options.port = 0;
    options.connection.token = "bench-token";
    HookServer server(store, mainQueue, clock, options);
    if (!server.bind()) return 1;
    std::thread serverThread([&] { server.run(); });

    constexpr int connections = 32;
    const std::string path = transcript.string();
    const auto preToolUse = [&](int c, int) {
        return R"({"session_id":"s)" + std::to_string(c) + R"(","cwd":"/work/p","tool_name":"Read","transcript_path":")" +
               path + "\"}";
    };
    const auto notification = [&](int c, int) {
        return R"({"session_id":"s)" + std::to_string(c) +
               R"(","cwd":"/work/p","notification_type":"idle_prompt","message":"Claude is waiting for your input","transcript_path":")" +
               path + "\"}";
    };
    // 2,000 requests per second in all: each of the 32 connections sends every 16 ms.
    const auto interval = std::chrono::microseconds(1'000'000 * connections / 2000);
    for (const auto& [name, target, body] :
         {std::tuple{"pre-tool-use", "/hooks/pre-tool-use", std::function<std::string(int, int)>(preToolUse)},
          std::tuple{"notification", "/hooks/notification", std::function<std::string(int, int)>(notification)}}) {
        drive(server.port(), options.connection.token, target, body, connections, 50, std::chrono::microseconds(0));  // warm-up
        report(name, "at 2000 rps", drive(server.port(), options.connection.token, target, body, connections, 300, interval));
        report(name, "unpaced", drive(server.port(), options.connection.token, target, body, connections, 1000,
                                       std::chrono::microseconds(0)));
    }
    server.stop();
    serverThread.join();
    std::filesystem::remove_all(folder);
    return 0;
}
