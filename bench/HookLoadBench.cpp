// Load generator for the hook server: round-trip latency (p50, p99) and requests per second of
// /hooks/pre-tool-use and /hooks/notification over 32 keep-alive connections, first paced at a fixed
// total rate, then as fast as the connections go; /health while permission requests make the server
// read long transcripts for the first time; and the memory each held permission request costs,
// held by a second process so that its own connections are not counted. The store runs on a main
// thread of its own, as in the app.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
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
#include <future>
#include <map>
#include <mutex>

#include <atomic>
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
    // The thread starts running `loop` as soon as it is built, so `thread_` is declared as the
    // last member: the mutex, the condition variable, the task map and `stopping_` are initialised
    // before it can touch them.
    ThreadMainQueue() : thread_([this] { loop(); }) {}
    // Ends the loop after the task it is running, if there is one. Tasks still in the map at that
    // point are dropped without being run, including those already due.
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
            // The due time is read under the lock, so two posts without a delay get keys in the
            // order they took the lock. A multimap keeps equal keys in insertion order, so tasks
            // due at the same instant also run in the order they were posted.
            tasks_.emplace(Clock_::now() + delay, std::move(task));
        }
        // An earlier task may have arrived than the one `loop` is sleeping for, so it is woken to
        // look at the front of the map again.
        wake_.notify_all();
    }

private:
    // Holds the mutex except while it waits or runs a task. Each wait ends in `continue`, so that
    // stopping, an empty map and a new first task are all checked again; a spurious wake-up is
    // harmless for the same reason.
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
            // The task is taken out and its entry erased before the lock is released, because
            // other threads may change the map as soon as it is.
            Task task = std::move(it->second);
            tasks_.erase(it);
            // Tasks run without the lock: one that posts to this queue would otherwise block for
            // ever on a mutex its own thread holds.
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

// The store's constructor takes a sound player, so the benchmark has to hand it one even though
// nothing is to be heard.
class NoSounds final : public SoundPlayer {
public:
    void play(const std::string&) override {}
};

// What one run measured. `report` reads percentiles by position, so `latenciesMs` must be sorted
// in ascending order before it gets there; `seconds` is the wall time of the whole run and the
// divisor for the request rate.
struct Result {
    std::vector<double> latenciesMs;
    double seconds = 0;
};

// Each connection sends `perConnection` requests, one every `interval` (zero: back to back).
Result drive(unsigned short port, const std::string& token, const std::string& target,
             const std::function<std::string(int, int)>& bodyFor, int connections, int perConnection,
             std::chrono::microseconds interval) {
    // One list per connection, all created before the threads start. Each thread appends only to
    // its own list and the outer vector never grows, so no lock is needed.
    std::vector<std::vector<double>> latencies(connections);
    std::vector<std::thread> threads;
    const auto started = Clock_::now();
    for (int c = 0; c < connections; ++c) {
        // `c` is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, c] {
            net::io_context context;
            net::ip::tcp::socket socket(context);
            socket.connect({net::ip::make_address("127.0.0.1"), port});
            socket.set_option(net::ip::tcp::no_delay(true));
            // Kept for the life of the connection, not for one response: a read may take in bytes
            // past the end of a response, and they must still be there for the next one.
            beast::flat_buffer buffer;
            // Spread the connections' start over one interval so the load is even.
            auto next = Clock_::now() + interval * c / connections;
            for (int i = 0; i < perConnection; ++i) {
                // Send times follow a fixed timetable and not the end of the previous answer. With
                // 16 ms and 32 connections, connection 8 first sends after 4 ms, then is due at 20
                // ms, 36 ms and so on. If an answer comes after the next due time, `sleep_until`
                // returns at once and the connection catches up.
                if (interval.count() > 0) {
                    std::this_thread::sleep_until(next);
                    next += interval;
                }
                // Version 11 is HTTP/1.1, where a connection stays open unless one side says
                // otherwise, so the same socket serves every request of this loop.
                http::request<http::string_body> request(http::verb::post, target, 11);
                request.set(http::field::host, "localhost");
                request.set("X-Kestrine-Token", token);
                request.body() = bodyFor(c, i);
                request.prepare_payload();
                // The clock starts once the request is complete, so building the body and headers
                // is not part of the latency.
                const auto sent = Clock_::now();
                http::write(socket, request);
                http::response<http::string_body> response;
                http::read(socket, buffer, response);
                latencies[c].push_back(
                    std::chrono::duration<double, std::milli>(Clock_::now() - sent).count());
                if (response.result_int() != 200)
                    std::fprintf(stderr, "unexpected status %u\n", response.result_int());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    Result result;
    // Counted from before the first thread started, so connecting and the staggered start are part
    // of the time the request rate is worked out from.
    result.seconds = std::chrono::duration<double>(Clock_::now() - started).count();
    for (auto& list : latencies)
        result.latenciesMs.insert(result.latenciesMs.end(), list.begin(), list.end());
    std::sort(result.latenciesMs.begin(), result.latenciesMs.end());
    return result;
}

// Takes the value at position `p * size`, rounded down, without interpolating: for 150 values the
// p99 is at 148.5, so index 148, and for 10 values the p50 is index 5. The upper limit keeps `p` =
// 1 inside the list, and an empty list gives 0.
double percentile(const std::vector<double>& sorted, double p) {
    return sorted.empty() ? 0
                          : sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
}

void report(const char* name, const char* mode, const Result& result) {
    std::printf("%-22s %-18s requests %6zu  rps %8.0f  p50 %6.3f ms  p99 %6.3f ms\n", name, mode,
                result.latenciesMs.size(), result.latenciesMs.size() / result.seconds,
                percentile(result.latenciesMs, 0.50), percentile(result.latenciesMs, 0.99));
}

// Resident memory of this process, in KiB.
long residentKiB() {
    // The first two fields of statm are the total and the resident size, both in pages. With pages
    // of 4,096 bytes the count is multiplied by 4 to get KiB. If the file can't be opened or
    // parsed the result is 0.
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Both arguments are pasted into the JSON as they are, without escaping, so they must not contain
// quotes, backslashes or control characters.
std::string permissionBody(const std::string& session, const std::string& transcript) {
    return R"({"session_id":")" + session +
           R"(","cwd":"/work/p","hook_event_name":"PermissionRequest","tool_name":"Bash",)"
           R"("tool_input":{"command":"npm test -- --watch=false","description":"Run the tests"},)"
           R"("permission_suggestions":[{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"npm test:*"}],)"
           R"("behavior":"allow","destination":"localSettings"}],"transcript_path":")" +
           transcript + "\"}";
}

// The second process: holds `count` permission requests open and waits for their answers.
int holdRequests(int count, unsigned short port, const std::string& token) {
    net::io_context context;
    // Each pending read keeps references to its socket, buffer and response. They are held through
    // pointers so that their addresses stay the same when the vectors grow.
    std::vector<std::unique_ptr<net::ip::tcp::socket>> sockets;
    std::vector<std::unique_ptr<beast::flat_buffer>> buffers;
    std::vector<std::unique_ptr<http::response<http::string_body>>> responses;
    std::vector<std::unique_ptr<http::request<http::string_body>>> requests;
    int answered = 0;
    for (int n = 0; n < count; ++n) {
        auto& socket = sockets.emplace_back(std::make_unique<net::ip::tcp::socket>(context));
        socket->connect({net::ip::make_address("127.0.0.1"), port});
        auto& request = requests.emplace_back(std::make_unique<http::request<http::string_body>>(
            http::verb::post, "/hooks/permission-request", 11));
        request->set(http::field::host, "localhost");
        request->set("X-Kestrine-Token", token);
        request->body() = permissionBody("held-" + std::to_string(n), "");
        request->prepare_payload();
        http::write(*socket, *request);
        auto& buffer = buffers.emplace_back(std::make_unique<beast::flat_buffer>());
        auto& response = responses.emplace_back(std::make_unique<http::response<http::string_body>>());
        // This only starts the read; its handler can't run before `context.run()` below. That is
        // why all requests can be sent one after another from a single thread although none has
        // been answered yet.
        http::async_read(*socket, *buffer, *response,
                         [&answered](beast::error_code, std::size_t) { ++answered; });
    }
    // Returns when no read is left outstanding, which keeps this process and its connections alive
    // until the server has answered or closed each of them.
    context.run();
    return answered == count ? 0 : 1;
}

// Runs `task` on the main thread and waits for its answer.
template <typename Task>
auto onMain(MainQueue& queue, Task task) {
    // The promise takes its type from what the task returns, and the task has to return something,
    // since its result is passed to `set_value`. Never call this from a task on the queue itself:
    // it would wait for a thread that is busy waiting.
    std::promise<decltype(task())> answer;
    auto future = answer.get_future();
    queue.post([&] { answer.set_value(task()); });
    return future.get();
}

void denyAll(MainQueue& queue, RequestStore& store) {
    onMain(queue, [&] {
        // Loops over a copy of the list, because `removeRequest` is called on the store inside the
        // loop.
        for (const auto& request : std::vector(store.pendingRequests())) {
            request->respond(PermissionBehavior::deny);
            store.removeRequest(request->id);
        }
        // The value means nothing; `onMain` needs one to pass back.
        return true;
    });
}

// /health, back to back, while `sessions` permission requests each make the server read a 100 MB
// transcript for the first time (one typed prompt at its start, so each read goes back to it).
void healthWhileReading(unsigned short port, const std::string& token, MainQueue& queue, RequestStore& store,
                        const std::filesystem::path& folder, int sessions) {
    const auto original = folder / "long.jsonl";
    {
        std::ofstream out(original, std::ios::binary);
        out << R"({"type":"user","message":{"role":"user","content":"Migrate the logging"}})"
               "\n";
        const std::string record =
            R"({"type":"user","message":{"role":"user","content":[{"type":"tool_result","content":")" +
            std::string(900, 'r') + "\"}]}}\n";
        // Only the repeated records are counted, so the file ends slightly above 100 MiB. The
        // enclosing block closes the stream, which puts everything in the file before a request
        // names it.
        for (std::size_t size = 0; size < 100u * 1024 * 1024; size += record.size())
            out << record;
    }
    std::vector<std::thread> held;
    for (int n = 0; n < sessions; ++n) {
        // A link of its own: the index knows files by path, so each one is a first read.
        const auto link = folder / ("long-" + std::to_string(n) + ".jsonl");
        // Hard links give each session its own path to the same data, so 8 sessions take the disk
        // space of one transcript and not of eight.
        std::filesystem::create_hard_link(original, link);
        // `n` and `link` belong to one turn of the loop and are copied. Each thread then blocks in
        // its read until `denyAll` answers its request.
        held.emplace_back([&, n, link] {
            net::io_context context;
            net::ip::tcp::socket socket(context);
            socket.connect({net::ip::make_address("127.0.0.1"), port});
            http::request<http::string_body> request(http::verb::post, "/hooks/permission-request", 11);
            request.set(http::field::host, "localhost");
            request.set("X-Kestrine-Token", token);
            request.body() = permissionBody("reader-" + std::to_string(n), link.string());
            request.prepare_payload();
            http::write(socket, request);
            beast::flat_buffer buffer;
            http::response<http::string_body> response;
            http::read(socket, buffer, response);
        });
    }
    Result health;
    const auto started = Clock_::now();
    {
        net::io_context context;
        net::ip::tcp::socket socket(context);
        socket.connect({net::ip::make_address("127.0.0.1"), port});
        beast::flat_buffer buffer;
        // Runs until the store lists all the permission requests. It counts everything pending, so
        // none may be left over from an earlier step. The question to the main thread is asked
        // between two health requests and is not part of their latency.
        while (onMain(queue, [&] { return store.pendingRequests().size(); }) <
               static_cast<std::size_t>(sessions)) {
            http::request<http::empty_body> request(http::verb::get, "/health", 11);
            request.set(http::field::host, "localhost");
            const auto sent = Clock_::now();
            http::write(socket, request);
            http::response<http::string_body> response;
            http::read(socket, buffer, response);
            health.latenciesMs.push_back(
                std::chrono::duration<double, std::milli>(Clock_::now() - sent).count());
        }
    }
    health.seconds = std::chrono::duration<double>(Clock_::now() - started).count();
    std::sort(health.latenciesMs.begin(), health.latenciesMs.end());
    std::printf("health while %d first reads of 100 MB (%.1f s of reading)\n", sessions, health.seconds);
    report("health", "during the reads", health);
    // Has to come before the joins, since the threads are still waiting for these answers.
    denyAll(queue, store);
    for (auto& thread : held)
        thread.join();
}

// The memory `count` held permission requests cost the server: connection, decoded request and
// its place in the store.
void memoryPerHeldRequest(unsigned short port, const std::string& token, MainQueue& queue,
                          RequestStore& store, int count) {
    const long before = residentKiB();
    const std::string self = "/proc/self/exe", mode = "--hold", countText = std::to_string(count),
                      portText = std::to_string(port);
    // The order must match what `main` reads: program, `--hold`, count, port, token, which makes
    // `argc` 5. The pointers refer to the strings above, which live until the function returns.
    char* arguments[] = {const_cast<char*>(self.c_str()),      const_cast<char*>(mode.c_str()),
                         const_cast<char*>(countText.c_str()), const_cast<char*>(portText.c_str()),
                         const_cast<char*>(token.c_str()),     nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, self.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return;
    // The second figure is read only once the store lists all `count` requests. As above, that
    // needs a store with nothing pending at the start.
    while (onMain(queue, [&] { return store.pendingRequests().size(); }) < static_cast<std::size_t>(count))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const long after = residentKiB();
    // The growth is divided as a floating-point number: 25,500 KiB more for 1,000 requests prints
    // as 25.5 KiB each.
    std::printf("memory: %d held requests, RSS %ld KiB before, %ld KiB held, %.1f KiB per held request\n",
                count, before, after, static_cast<double>(after - before) / count);
    // The child exits only after its reads have finished, so the requests are answered before
    // waiting for it; the other way round, both processes would wait for each other.
    denyAll(queue, store);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("memory: the holding process saw answers missing\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Checked before anything else, so the process started by `memoryPerHeldRequest` is purely a
    // client and sets up no store, server or folder.
    if (argc == 5 && std::string(argv[1]) == "--hold")
        return holdRequests(std::stoi(argv[2]), std::stoi(argv[3]), argv[4]);
    Log::setSink([](std::string_view) {});  // the raw-body lines would measure the terminal, not us
    const auto folder =
        std::filesystem::temp_directory_path() / ("kestrine-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto transcript = folder / "t.jsonl";
    // The stream is a temporary and closes at the end of this statement, so the transcript is
    // complete before any hook names it.
    std::ofstream(transcript)
        << R"({"type":"user","message":{"content":"run the tests"}})"
           "\n"
        << R"({"type":"assistant","message":{"content":[{"type":"text","text":"Done."}]}})"
           "\n";

    ThreadMainQueue mainQueue;
    SystemClock clock;
    AppDefaults defaults(folder / "preferences.json");
    NoSounds sounds;
    RequestStore store(mainQueue, clock, defaults, sounds);
    HookServer::Options options;
    // Port 0 lets the system choose a free port, which is why the calls below ask `server.port()`
    // after the bind.
    options.port = 0;
    options.connection.token = "bench-token";
    HookServer server(store, mainQueue, clock, options);
    if (!server.bind())
        return 1;
    // `run` gets a thread of its own because this one goes on to drive the load.
    std::thread serverThread([&] { server.run(); });

    constexpr int connections = 32;
    const std::string path = transcript.string();
    // Each connection speaks for one session, `s0` to `s31`, whatever the number of the request,
    // so the warm-up and both measured runs use the same 32 sessions.
    const auto preToolUse = [&](int c, int) {
        return R"({"session_id":"s)" + std::to_string(c) +
               R"(","cwd":"/work/p","tool_name":"Read","transcript_path":")" + path + "\"}";
    };
    const auto notification = [&](int c, int) {
        return R"({"session_id":"s)" + std::to_string(c) +
               R"(","cwd":"/work/p","notification_type":"idle_prompt","message":"Claude is waiting for your input","transcript_path":")" +
               path + "\"}";
    };
    // 2,000 requests per second in all: each of the 32 connections sends every 16 ms.
    const auto interval = std::chrono::microseconds(1'000'000 * connections / 2000);
    // Both bodies are wrapped in the same `std::function` type because the elements of a braced
    // list must all have one type, and each lambda has its own.
    for (const auto& [name, target, body] :
         {std::tuple{"pre-tool-use", "/hooks/pre-tool-use", std::function<std::string(int, int)>(preToolUse)},
          std::tuple{"notification", "/hooks/notification",
                     std::function<std::string(int, int)>(notification)}}) {
        drive(server.port(), options.connection.token, target, body, connections, 50,
              std::chrono::microseconds(0));  // warm-up
        // 32 connections with 300 requests each make 9,600 requests, about 4.8 seconds at the
        // paced rate.
        report(name, "at 2000 rps",
               drive(server.port(), options.connection.token, target, body, connections, 300, interval));
        report(name, "unpaced",
               drive(server.port(), options.connection.token, target, body, connections, 1000,
                     std::chrono::microseconds(0)));
    }
    memoryPerHeldRequest(server.port(), options.connection.token, mainQueue, store, 1000);
    healthWhileReading(server.port(), options.connection.token, mainQueue, store, folder, 8);
    // The server is told to stop before the join, which waits for `run` to return. The folder goes
    // last, when the server's thread has ended.
    server.stop();
    serverThread.join();
    std::filesystem::remove_all(folder);
    return 0;
}
