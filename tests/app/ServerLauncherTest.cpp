/*
 * Starts launchers on loopback ports and watches them through the health address, the captured log
 * and the store. The launchers of one test share the fixture's store and main queue, and waits run
 * that queue until a condition holds or ten seconds pass. Where the surroundings matter, a test
 * puts in its own: proxy variables, a listener table with another user's row, or an HTTP client
 * that reaches nobody and notes each URL. An empty list of URLs then shows that the launcher asked
 * no one.
 */
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/ServerLauncher.h"
#include "core/prefs/AppDefaults.h"
#include "core/store/RequestStore.h"
#include "core/util/ProcListenerTable.h"
#include "net/CurlHttpClient.h"
#include "support/FakeListenerTable.h"
#include "support/LogCapture.h"
#include "support/ManualMainQueue.h"
#include "support/RecordingSoundPlayer.h"
#include "support/StoreEnvironment.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;
namespace net = boost::asio;

class ServerLauncherTest : public ::testing::Test, protected test::StoreEnvironment {
protected:
    HookServer::Options optionsFor(unsigned short port) {
        HookServer::Options options;
        options.port = port;
        options.connection.token = "secret";
        return options;
    }

    // Needs a connection and status 200, so a program that merely accepts on the port does not
    // count as a running copy. One call can block for up to two seconds.
    bool healthAnswers(unsigned short port) {
        const auto response = http.get("http://127.0.0.1:" + std::to_string(port) + "/health", 2s);
        return response.connected && response.status == 200;
    }

    // Runs the main queue while it waits, so work the launcher posts there gets done between two
    // looks at the condition. False means that the time ran out.
    bool eventually(const std::function<bool()>& done) { return queue.runUntil(done, 10s); }

    test::LogCapture log;
    CurlHttpClient http;
    ProcListenerTable listeners;
};

// The port as /proc/net/tcp prints it.
std::string portHex(unsigned short port) {
    // Four digits and the terminator fit, as the largest port is FFFF. 19485 gives "4C1D", and 80
    // is padded to "0050".
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", port);
    return hex;
}

// A port that was free a moment ago.
unsigned short freePort() {
    // Port 0 lets the system choose. The probe closes on return, which frees the number for the
    // caller to bind.
    net::io_context context;
    net::ip::tcp::acceptor probe(context, net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    return probe.local_endpoint().port();
}

TEST_F(ServerLauncherTest, ASecondCopyFindsTheFirstAndStartsNoServer) {
    const unsigned short port = freePort();
    ServerLauncher first(store, queue, queue, http, listeners, optionsFor(port));
    first.start();
    // The first copy must be serving before the second starts, or the two would race for the port
    // and either could win.
    ASSERT_TRUE(eventually([&] { return healthAnswers(port); }));

    ServerLauncher second(store, queue, queue, http, listeners, optionsFor(port));
    second.start();
    ASSERT_TRUE(eventually(
        [&] { return log.contains("Kestrine is already running on port " + std::to_string(port)); }));
    // Looked at after the wait above, when the second launcher has reached its decision; earlier,
    // the absence of the line would prove nothing.
    EXPECT_FALSE(log.contains("HookServer failed"));
    // Stopping the copy that started no server must leave the port and the first copy alone, which
    // the next check shows.
    second.stop();
    EXPECT_TRUE(healthAnswers(port)) << "the first copy keeps serving";
}

// Sets the proxy variables for the life of the test, and restores them after.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const std::string& proxy) {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            // Copied into a string before setenv() runs, because the pointer from getenv() may not
            // survive a change to the variable.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::setenv(name, proxy.c_str(), 1);
        }
        ::unsetenv("no_proxy");
        ::unsetenv("NO_PROXY");
    }
    ~ProxyEnvironment() {
        for (const auto& [name, value] : saved_) {
            // A variable that was not set is removed again instead of being set to an empty value,
            // which is a different state for programs that read it.
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

private:
    static constexpr const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy",
                                            "ALL_PROXY"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ServerLauncherTest, TheHealthCheckNeverGoesThroughAProxy) {
    const unsigned short port = freePort();
    ServerLauncher first(store, queue, queue, http, listeners, optionsFor(port));
    first.start();
    // The first copy is seen to answer before the proxy variables change, so a failure further
    // down is due to the proxy and not to a slow start.
    ASSERT_TRUE(eventually([&] { return healthAnswers(port); }));

    // A proxy that is not there: through it, the running copy could not be seen.
    const ProxyEnvironment proxy("http://127.0.0.1:" + std::to_string(freePort()));
    ServerLauncher second(store, queue, queue, http, listeners, optionsFor(port));
    second.start();
    // Waits for either outcome, so a wrong one ends the wait at once instead of using up the ten
    // seconds; the check below tells them apart.
    ASSERT_TRUE(eventually([&] {
        return log.contains("Kestrine is already running on port " + std::to_string(port)) ||
               log.contains("HookServer failed");
    }));
    EXPECT_FALSE(log.contains("HookServer failed"));
    second.stop();
    // Host names ignore case, so the direct route has to hold for each spelling as well as for the
    // numeric address.
    for (const std::string host : {"127.0.0.1", "localhost", "LOCALHOST"}) {
        const auto response = http.get("http://" + host + ":" + std::to_string(port) + "/health", 2s);
        EXPECT_EQ(response.status, 200) << host << ": " << response.error;
    }
}

TEST_F(ServerLauncherTest, APortTakenBySomethingElseIsReportedAndTheAppCarriesOn) {
    // Another program holds the port and hangs up on every connection without a word of HTTP.
    net::io_context context;
    net::ip::tcp::acceptor other(context, net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    const unsigned short port = other.local_endpoint().port();
    std::atomic<bool> done{false};
    // Each accepted socket closes at the end of its turn of the loop, which is the hang-up.
    // accept() blocks, so the flag is read only between connections. The form with an error code
    // is used because an exception leaving the thread would end the whole process.
    std::thread hangUp([&] {
        while (!done) {
            boost::system::error_code error;
            net::ip::tcp::socket socket(context);
            other.accept(socket, error);
        }
    });

    ServerLauncher launcher(store, queue, queue, http, listeners, optionsFor(port));
    launcher.start();
    // An EXPECT, not an ASSERT: returning from here would destroy a thread that was not joined,
    // which ends the process.
    EXPECT_TRUE(eventually([&] {
        return log.contains("HookServer failed: Could not listen on 127.0.0.1:" + std::to_string(port));
    }));
    EXPECT_FALSE(log.contains("already running"));
    launcher.stop();

    // The flag is set before the connection that wakes accept(). The other way round, the thread
    // could read it as false, block again, and join() would never return.
    done = true;
    boost::system::error_code ignored;
    net::ip::tcp::socket wake(context);
    wake.connect(other.local_endpoint(), ignored);
    hangUp.join();
}

// An HTTP client that records what it was asked and reaches nobody.
class UnreachableHttpClient final : public HttpClient {
public:
    Response get(const std::string& url, std::chrono::milliseconds) override {
        urls.push_back(url);
        return {};
    }
    Response post(const std::string& url, const std::string&,
                  const std::vector<std::pair<std::string, std::string>>&,
                  std::chrono::milliseconds) override {
        urls.push_back(url);
        return {};
    }
    // Has no lock; the tests read it after launcher.stop().
    std::vector<std::string> urls;
};

// Started by the service manager for a hook on its socket: the health check would go into our own
// socket's queue and wait there for its whole time-out before the first hook is served.
TEST_F(ServerLauncherTest, HandedOverSocketsAreServedWithoutLookingForAnotherCopy) {
    net::io_context context;
    net::ip::tcp::acceptor handed(context, net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    // Read before release(), after which the acceptor has no socket left to ask.
    const unsigned short port = handed.local_endpoint().port();
    HookServer::Options options = optionsFor(port);
    // release() gives up the descriptor without closing it, so the destructor of the acceptor does
    // not take the listening socket away from the server.
    options.listeningSockets = {handed.release()};
    UnreachableHttpClient lookout;

    ServerLauncher launcher(store, queue, queue, lookout, listeners, options);
    launcher.start();
    // Asked through the fixture's real client; the launcher itself holds the one that reaches
    // nobody.
    EXPECT_TRUE(eventually([&] { return healthAnswers(port); }));
    launcher.stop();
    EXPECT_EQ(lookout.urls, std::vector<std::string>{});
    EXPECT_FALSE(log.contains("HookServer failed"));
}

// The socket table is the test's: another user listens on the port, though nothing really does.
TEST_F(ServerLauncherTest, AnotherUsersListenerIsNeverAskedAndNoServerPretendsToRun) {
    const unsigned short port = freePort();
    // Each case fills one of the two tables and leaves the other without an added row, so IPv4 and
    // IPv6 listeners are each recognised on their own.
    const struct {
        const char* name;
        std::string tcp, tcp6;
        const char* address;
    } cases[] = {
        {"on 127.0.0.1", test::FakeListenerTable::row("0100007F", portHex(port), "0A", 65534), "",
         "127.0.0.1:"},
        {"on the IPv6 wildcard", "",
         test::FakeListenerTable::row(std::string(32, '0'), portHex(port), "0A", 65534), "[::]:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeListenerTable table;
        // The row belongs to 65534 and our own user is 1000, so the listener counts as someone
        // else's.
        table.own = 1000;
        *table.tcp += c.tcp;
        *table.tcp6 += c.tcp6;
        UnreachableHttpClient lookout;
        ServerLauncher launcher(store, queue, queue, lookout, table, optionsFor(port));
        launcher.start();
        ASSERT_TRUE(eventually([&] { return store.foreignPortHolder().has_value(); }));
        launcher.stop();
        EXPECT_EQ(store.foreignPortHolder()->user, "nobody");
        EXPECT_EQ(store.foreignPortHolder()->address, c.address + std::to_string(port));
        EXPECT_TRUE(log.contains("Port " + std::to_string(port) + " is held by user nobody"));
        EXPECT_EQ(lookout.urls, std::vector<std::string>{}) << "nothing is sent to another user's program";
        EXPECT_FALSE(healthAnswers(port)) << "no server of ours runs";
        EXPECT_FALSE(log.contains("already running"));
        // The store outlives this turn of the loop. If the holder stayed, the next case's wait
        // would be over at once, with the address of the case before.
        store.setForeignPortHolder(std::nullopt);
    }
}

// Ours can take 127.0.0.1 while another user holds ::1, where hooks sent to "localhost" may go.
TEST_F(ServerLauncherTest, AnotherUserOnIpv6LoopbackBesideOurServerIsTheSameAlarm) {
    const unsigned short port = freePort();
    // The kernel prints each 32-bit group of an IPv6 address in the machine's byte order, so on a
    // little-endian machine the last group of ::1, 00000001, reads 01000000.
    test::FakeListenerTable table;
    *table.tcp6 +=
        test::FakeListenerTable::row("00000000000000000000000001000000", portHex(port), "0A", 65534);
    UnreachableHttpClient lookout;
    HookServer::Options options = optionsFor(port);
    // Our server leaves ::1 alone, so the alarm has to come from the table and not from a failed
    // bind.
    options.alsoIpv6Loopback = false;
    ServerLauncher launcher(store, queue, queue, lookout, table, options);
    launcher.start();
    ASSERT_TRUE(eventually([&] { return store.foreignPortHolder().has_value(); }));
    EXPECT_EQ(store.foreignPortHolder()->address, "[::1]:" + std::to_string(port));
    EXPECT_TRUE(eventually([&] { return healthAnswers(port); }))
        << "our server serves 127.0.0.1 all the same";
    launcher.stop();
}

}  // namespace
}  // namespace kestrine
