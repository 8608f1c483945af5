#pragma once

#include <chrono>
#include <thread>

namespace kestrine::test {

// Waits for another process to do something (a child to open a file, a terminal program to read a
// line), checking every 20 ms, for at most `limit` of real time. Returns whether `condition` held.
// Not for waiting out a delay of our own: those run in virtual time (ManualMainQueue).
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

}  // namespace kestrine::test
