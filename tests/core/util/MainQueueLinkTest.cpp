#include "core/util/MainQueueLink.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/ManualMainQueue.h"

namespace kestrine {
namespace {

TEST(MainQueueLinkTest, DeliversUntilClosedAndDropsWhatWasStillWaiting) {
    test::ManualMainQueue queue;
    auto link = MainQueueLink::make(queue);
    std::vector<int> ran;
    std::thread([&] { EXPECT_TRUE(link->post([&] { ran.push_back(1); })); }).join();
    queue.runPending();
    EXPECT_EQ(ran, std::vector<int>{1});

    // Posted, then its owner went before the main queue got to it.
    EXPECT_TRUE(link->post([&] { ran.push_back(2); }));
    link->close();
    EXPECT_FALSE(link->post([&] { ran.push_back(3); }));
    queue.runPending();
    EXPECT_EQ(ran, std::vector<int>{1});
}

}  // namespace
}  // namespace kestrine
