#include "server/ConnectionLimits.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <vector>

namespace kestrine {
namespace {

const ConnectionLimits::Peer own{true, std::nullopt};
ConnectionLimits::Peer other(unsigned user) {
    return {false, user};
}
const ConnectionLimits::Peer unknown{false, std::nullopt};

// Admits connections and records which of them were asked to close.
struct Ledger {
    explicit Ledger(ConnectionLimits::Settings settings) : limits(settings) {}

    // The new connection's number, or -1 when it was refused.
    int admit(const ConnectionLimits::Peer& peer, bool shortOfDescriptors = false) {
        const int number = int(places.size());
        auto place = limits.admit(peer, shortOfDescriptors, [this, number] { closed.push_back(number); });
        places.push_back(std::move(place));
        return places.back() ? number : -1;
    }

    ConnectionLimits limits;
    std::vector<std::unique_ptr<ConnectionLimits::Place>> places;
    std::vector<int> closed;
};

TEST(ConnectionLimits, OtherUsersGetTheirSmallShareAndNeverPushAnyoneOut) {
    Ledger ledger({10, 2, 3, 0});
    EXPECT_EQ(ledger.admit(other(1000)), 0);
    EXPECT_EQ(ledger.admit(other(1000)), 1);
    EXPECT_EQ(ledger.admit(other(1000)), -1) << "beyond its own cap";
    EXPECT_EQ(ledger.admit(other(1001)), 3);
    EXPECT_EQ(ledger.admit(other(1002)), -1) << "beyond all other users' share";
    EXPECT_EQ(ledger.admit(unknown), -1) << "an unknown peer counts as another user";
    EXPECT_EQ(ledger.admit(own), 6) << "the rest is kept for our own user";

    ledger.places[0].reset();
    EXPECT_EQ(ledger.admit(other(1002)), 7) << "a place given back is free again";

    // With the total taken by our own user's connections, another user finds no room and closes none.
    Ledger full({2, 2, 2, 0});
    EXPECT_EQ(full.admit(own), 0);
    EXPECT_EQ(full.admit(own), 1);
    EXPECT_EQ(full.admit(other(1000)), -1);
    EXPECT_EQ(full.admit(other(1000), true), -1);
    EXPECT_TRUE(full.closed.empty());
}

TEST(ConnectionLimits, OurConnectionTakesThePlaceOfTheLongestWaitingOneAnotherUsersFirst) {
    Ledger ledger({4, 4, 4, 0});
    ASSERT_EQ(ledger.admit(own), 0);
    ASSERT_EQ(ledger.admit(other(1000)), 1);
    ASSERT_EQ(ledger.admit(own), 2);
    ASSERT_EQ(ledger.admit(other(1000)), 3);
    ASSERT_TRUE(ledger.places[0]->serving());

    EXPECT_EQ(ledger.admit(own), 4);
    EXPECT_EQ(ledger.admit(own), 5);
    EXPECT_EQ(ledger.closed, (std::vector<int>{1, 3})) << "another user's waiting connections go first";
    EXPECT_EQ(ledger.admit(own), 6);
    EXPECT_EQ(ledger.closed, (std::vector<int>{1, 3, 2}))
        << "then ours that waited longest; never one being served";
    EXPECT_FALSE(ledger.places[2]->serving()) << "a connection chosen to make room cannot start serving";

    for (int n : {4, 5, 6})
        ASSERT_TRUE(ledger.places[n]->serving());
    EXPECT_EQ(ledger.admit(own), -1) << "every connection is being served";
    ledger.places[5]->waiting();
    EXPECT_EQ(ledger.admit(own), 8) << "one waits for its next request again";
    EXPECT_EQ(ledger.closed.back(), 5);
}

TEST(ConnectionLimits, ShortOfDescriptorsOnlyAConnectionOfOursTakingAWaitingOnesPlaceIsKept) {
    Ledger ledger({100, 4, 4, 0});
    ASSERT_EQ(ledger.admit(own), 0);
    ASSERT_EQ(ledger.admit(other(1000)), 1);
    ASSERT_TRUE(ledger.places[0]->serving());
    ASSERT_TRUE(ledger.places[1]->serving());
    EXPECT_EQ(ledger.admit(own, true), -1);
    ledger.places[1]->waiting();
    EXPECT_EQ(ledger.admit(other(1001), true), -1);
    EXPECT_EQ(ledger.admit(own, true), 4);
    EXPECT_EQ(ledger.closed, std::vector<int>{1});

    // With no descriptor left even to accept, the longest waiting connection gives one back.
    EXPECT_TRUE(ledger.limits.relieve());
    EXPECT_EQ(ledger.closed, (std::vector<int>{1, 4}));
    EXPECT_FALSE(ledger.limits.relieve()) << "none waits";
}

std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/dev/fd"))
        ++count;
    return count;
}

// Short when the new connection's descriptor number, or the descriptors open before plus one per
// admitted connection, would leave fewer than the reserve below the soft limit.
TEST(ConnectionLimits, DescriptorsRunShortByTheNewOnesNumberOrByTheConnectionsCount) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_NE(limit.rlim_cur, RLIM_INFINITY);
    const int soft = int(limit.rlim_cur);
    const int reserve = soft - int(openDescriptors()) - 2;  // room for two connections
    ASSERT_GT(reserve, 0);
    Ledger ledger({10, 1, 1, std::size_t(reserve)});
    const ConnectionLimits& limits = ledger.limits;
    EXPECT_FALSE(limits.shortOfDescriptors(soft - reserve - 1));
    EXPECT_TRUE(limits.shortOfDescriptors(soft - reserve));
    EXPECT_TRUE(limits.shortOfDescriptors(soft - 1));

    // Each connection the system gives the lowest free number, below those of the ones that closed.
    ASSERT_EQ(ledger.admit(own), 0);
    EXPECT_FALSE(limits.shortOfDescriptors(3));
    ASSERT_EQ(ledger.admit(own), 1);
    EXPECT_TRUE(limits.shortOfDescriptors(3));
    ledger.places[0].reset();
    EXPECT_FALSE(limits.shortOfDescriptors(3));
}

}  // namespace
}  // namespace kestrine
