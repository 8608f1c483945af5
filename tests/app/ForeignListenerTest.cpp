// Another user's program really listening on the hook port, in a network namespace of the test's own
// (so the real port 19485 is the test's to take): neither the start-up nor `kestrine toggle` takes it
// for a Kestrine, and not one byte goes to it.
#include <gtest/gtest.h>

#include <future>
#include <sstream>

#include "app/ServerLauncher.h"
#include "app/cli/ToggleCommand.h"
#include "core/util/ProcListenerTable.h"
#include "net/CurlHttpClient.h"
#include "support/ForeignListener.h"
#include "support/LogCapture.h"
#include "support/StoreEnvironment.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;

class ForeignListenerTest : public ::testing::Test, protected test::StoreEnvironment {
protected:
    // A skip in SetUp() also keeps the test body from running, so where the private network cannot
    // be had, nothing here touches the machine's real port.
    void SetUp() override {
        if (const std::string why = test::enterPrivateNetwork(); !why.empty())
            GTEST_SKIP() << why;
    }

    HookServer::Options options() {
        HookServer::Options options;
        options.port = port;
        options.connection.token = "secret";
        return options;
    }

    int toggle(std::ostringstream& err) {
        // The command blocks until it has its answer, so it runs on another thread while this one
        // keeps the main queue going. wait_for(0s) just asks whether it has finished. After a
        // time-out get() still waits for the end, so the references it captured stay valid.
        auto exitCode =
            std::async(std::launch::async, [&] { return togglePanel(http, listeners, port, err); });
        EXPECT_TRUE(queue.runUntil([&] { return exitCode.wait_for(0s) == std::future_status::ready; }, 30s));
        return exitCode.get();
    }

    bool healthAnswers() {
        const auto response = http.get("http://127.0.0.1:" + std::to_string(port) + "/health", 2s);
        return response.connected && response.status == 200;
    }

    // Fixed instead of picked free, because the expected addresses and messages spell it out.
    const unsigned short port = 19485;
    test::LogCapture log;
    CurlHttpClient http;
    ProcListenerTable listeners;
};

TEST_F(ForeignListenerTest, OnIpv4LoopbackItIsReportedNothingServesAndToggleSendsNothing) {
    test::ForeignListener nobody("127.0.0.1", port);
    ASSERT_TRUE(nobody.listening());

    ServerLauncher launcher(store, queue, queue, http, listeners, options());
    launcher.start();
    // An ASSERT, because the lines below dereference the optional holder.
    ASSERT_TRUE(queue.runUntil([&] { return store.foreignPortHolder().has_value(); }, 10s));
    launcher.stop();
    EXPECT_EQ(store.foreignPortHolder()->user, "nobody");
    EXPECT_EQ(store.foreignPortHolder()->address, "127.0.0.1:19485");
    EXPECT_TRUE(log.contains("[HookServer] Port 19485 is held by user nobody"));
    EXPECT_FALSE(log.contains("already running"));

    std::ostringstream err;
    EXPECT_EQ(toggle(err), 1);
    EXPECT_NE(err.str().find("Port 19485 is held by user nobody"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("your hook token was not sent"), std::string::npos) << err.str();
    // The bytes that arrived are checked as well, since a correct message and exit code would not
    // prove that nothing was sent.
    EXPECT_EQ(nobody.received(), "") << "the other user's program was sent something";
}

TEST_F(ForeignListenerTest, OnIpv6LoopbackBesideOursItIsTheSameAlarm) {
    test::ForeignListener nobody("::1", port);
    ASSERT_TRUE(nobody.listening());

    ServerLauncher launcher(store, queue, queue, http, listeners, options());
    launcher.start();
    ASSERT_TRUE(queue.runUntil([&] { return store.foreignPortHolder().has_value(); }, 10s));
    EXPECT_EQ(store.foreignPortHolder()->address, "[::1]:19485");
    EXPECT_TRUE(queue.runUntil([&] { return healthAnswers(); }, 10s))
        << "ours serves 127.0.0.1, where the hook entries send";

    // The launcher is stopped only after this, unlike in the IPv4 test: toggle must refuse with 1
    // even while our own server is answering on 127.0.0.1.
    std::ostringstream err;
    EXPECT_EQ(toggle(err), 1);
    EXPECT_NE(err.str().find("your hook token was not sent"), std::string::npos) << err.str();
    launcher.stop();
    EXPECT_EQ(nobody.received(), "");
}

}  // namespace
}  // namespace kestrine
