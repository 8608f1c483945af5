/*
 * Pins down what happens when the list of observers changes while a notification walks through it.
 * A removal takes effect at once, even for the observer being called, while an addition waits for
 * the next notification. Each test records its calls in a vector, which shows both their order and
 * their number.
 */
#include "core/util/ObserverList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrine {
namespace {

TEST(ObserverList, AnObserverRemovedDuringANotificationIsNotCalled) {
    ObserverList<int> list;
    std::vector<std::string> calls;
    int second = 0;
    list.add([&](int value) {
        calls.push_back("1:" + std::to_string(value));
        // Captured by reference because the number exists only after the next add. The second
        // notification removes it again, which must do nothing.
        list.remove(second);
    });
    second = list.add([&](int value) { calls.push_back("2:" + std::to_string(value)); });
    list.add([&](int value) { calls.push_back("3:" + std::to_string(value)); });

    list.notify(7);
    list.notify(8);
    EXPECT_EQ(calls, (std::vector<std::string>{"1:7", "3:7", "1:8", "3:8"}));
}

TEST(ObserverList, AnObserverThatRemovesItselfRunsToTheEndOnce) {
    ObserverList<> list;
    std::vector<std::string> calls;
    int self = 0;
    // The captured text lives in the observer: it must survive its own removal until the call returns.
    self = list.add([&, text = std::string(64, 'x')] {
        list.remove(self);
        // At 64 characters the text is too long for the usual in-object string storage, so a
        // closure freed too early would leave this reading released memory.
        calls.push_back(text);
    });
    list.notify();
    list.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{std::string(64, 'x')}));
}

TEST(ObserverList, AnObserverAddedDuringANotificationIsCalledFromTheNextOne) {
    ObserverList<> list;
    std::vector<std::string> calls;
    bool added = false;
    list.add([&] {
        calls.push_back("first");
        if (added)
            return;
        added = true;
        // Enough additions to make the map rebalance under the running walk.
        for (int i = 0; i < 32; ++i)
            list.add([&calls, i] { calls.push_back("added" + std::to_string(i)); });
    });
    list.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    list.notify();
    // The first observer and the 32 it added; the flag keeps it from adding more on this walk.
    ASSERT_EQ(calls.size(), 33u);
    EXPECT_EQ(calls.front(), "first");
    EXPECT_EQ(calls.back(), "added31");
}

}  // namespace
}  // namespace kestrine
