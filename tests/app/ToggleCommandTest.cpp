/*
 * Tests the toggle command over a real loopback connection, with three threads at work: one runs
 * the server, one runs the command, and the test's own thread works through the main queue.
 * Results are read from the exit code, the error stream and a counter raised by the store's
 * callback. A port without a listener and a surplus argument are checked without a server.
 */
#include "app/cli/ToggleCommand.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

#include "app/cli/CommandLine.h"
#include "core/util/HookToken.h"
#include "core/util/ProcListenerTable.h"
#include "net/CurlHttpClient.h"
#include "server/HookServer.h"
#include "support/StoreEnvironment.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;

// The command against a real hook server in this process, which plays the running app.
class ToggleCommandTest : public ::testing::Test, protected test::StoreEnvironment {
protected:
    // The server must stop before the join, since its thread sits in run() and joining first would
    // wait forever. Tests that did not call serve() have no thread to join.
    void TearDown() override {
        if (!server)
            return;
        server->stop();
        thread.join();
    }

    unsigned short serve(const std::string& token) {
        HookServer::Options options;
        // Port 0 lets the system pick a free port, so the real number is known after bind() and is
        // returned from there.
        options.port = 0;
        options.connection.token = token;
        server.emplace(store, queue, queue, options);
        // Binding comes before the thread starts, so port() is already settled when serve()
        // returns.
        EXPECT_TRUE(server->bind().ok());
        thread = std::thread([this] { server->run(); });
        return server->port();
    }

    // Runs the command on another thread while this one plays the app's main thread.
    int toggle(unsigned short port) {
        auto exitCode =
            std::async(std::launch::async, [this, port] { return togglePanel(http, listeners, port, err); });
        // The zero wait polls the future without blocking, so this thread goes on running queued
        // work while the command waits for its reply. Calling get() first would stop the queue the
        // server was given.
        EXPECT_TRUE(queue.runUntil([&] { return exitCode.wait_for(0s) == std::future_status::ready; }));
        // Drains work that was still queued when the command finished, before a test reads the
        // counter.
        queue.runPending();
        return exitCode.get();
    }

    std::optional<HookServer> server;
    std::thread thread;
    CurlHttpClient http;
    ProcListenerTable listeners;
    std::ostringstream err;
    int toggled = 0;
};

TEST_F(ToggleCommandTest, TogglesThePanelOfTheAppServingWithTheUsersToken) {
    std::string token;
    // togglePanel takes no token argument and has to find one itself, so the server is given the
    // token that loadOrCreate yields in this environment.
    ASSERT_TRUE(HookToken::loadOrCreate(&token).ok());
    const unsigned short port = serve(token);
    store.onTogglePanel = [this] { ++toggled; };

    EXPECT_EQ(toggle(port), 0);
    EXPECT_EQ(toggled, 1);
    EXPECT_EQ(toggle(port), 0);
    EXPECT_EQ(toggled, 2);
    EXPECT_EQ(err.str(), "");
}

TEST_F(ToggleCommandTest, AnAppOfAnotherTokenRefusesAndTheCommandSaysSo) {
    const unsigned short port = serve(std::string(64, 'a'));
    store.onTogglePanel = [this] { ++toggled; };

    EXPECT_EQ(toggle(port), 1);
    EXPECT_EQ(toggled, 0);
    EXPECT_NE(err.str().find("refused the request"), std::string::npos) << err.str();
}

TEST_F(ToggleCommandTest, NothingServingMeansKestrineIsNotRunning) {
    unsigned short port = 0;
    {
        // The acceptor takes a free port and gives it up at the end of the block. Without that
        // inner scope the probe itself would still be listening when the command connects.
        boost::asio::io_context context;
        boost::asio::ip::tcp::acceptor probe(context, {boost::asio::ip::make_address("127.0.0.1"), 0});
        port = probe.local_endpoint().port();
    }
    const ProcListenerTable listeners;
    EXPECT_EQ(togglePanel(http, listeners, port, err), 1);
    EXPECT_EQ(err.str(), "kestrine toggle: Kestrine is not running (nothing answers on 127.0.0.1:" +
                             std::to_string(port) + ")\n");
}

TEST(ToggleCommand, TakesNoArguments) {
    std::ostringstream out, err;
    EXPECT_EQ(CommandLine::run({"toggle", "now"}, out, err), 2);
    EXPECT_EQ(err.str(), "usage: kestrine toggle\n");
}

}  // namespace
}  // namespace kestrine
