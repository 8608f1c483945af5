/*
 * Checks that a wrapper around a main queue folds posts made before the main thread runs into one
 * post on its target. Each test wraps a counting target, posts closures that record themselves,
 * and drains the manual queue by hand with runPending, so the moment a batch runs is fixed by the
 * test. The other cases are a target that throws, and a wrapper that is destroyed before its batch
 * runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/util/BatchingMainQueue.h"
#include "support/ManualMainQueue.h"

namespace kestrine {
namespace {

// Counts what reaches the main queue, and can refuse it the way a queue that cannot allocate would.
class CountingQueue final : public MainQueue {
public:
    void post(Task task) override {
        if (refuse)
            throw std::runtime_error("out of memory");
        // Reached only when the post is not refused, so a refusal leaves the count unchanged.
        ++posts;
        real.post(std::move(task));
    }
    void postAfter(std::chrono::milliseconds delay, Task task) override {
        real.postAfter(delay, std::move(task));
    }

    test::ManualMainQueue real;
    int posts = 0;
    bool refuse = false;
};

TEST(BatchingMainQueue, TasksPostedBeforeTheMainThreadRunsShareOneWakeAndKeepTheirOrder) {
    CountingQueue target;
    std::vector<int> ran;
    BatchingMainQueue queue(target);
    for (int n = 0; n < 3; ++n)
        queue.post([&ran, n] { ran.push_back(n); });
    EXPECT_EQ(target.posts, 1);
    // A task posted while a batch runs starts the next batch, after this one.
    queue.post([&] { queue.post([&ran] { ran.push_back(9); }); });
    queue.post([&ran] { ran.push_back(3); });
    target.real.runPending();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 9}));
    // One wake covers 0, 1, 2, the outer closure and 3; the second is for the 9 posted from inside
    // that batch.
    EXPECT_EQ(target.posts, 2);
}

TEST(BatchingMainQueue, ATaskTheTargetRefusesIsNotKeptAndTheNextOneGoesThrough) {
    CountingQueue target;
    std::vector<int> ran;
    BatchingMainQueue queue(target);
    target.refuse = true;
    EXPECT_THROW(queue.post([&ran] { ran.push_back(1); }), std::runtime_error);
    target.refuse = false;
    queue.post([&ran] { ran.push_back(2); });
    target.real.runPending();
    // The refusal must not leave the queue believing that a wake is already on its way, or 2 would
    // wait forever.
    EXPECT_EQ(ran, std::vector<int>{2});
}

TEST(BatchingMainQueue, ABatchRunsAfterItsQueueHasGoneAndPostsFromManyThreadsAllRun) {
    CountingQueue target;
    int ran = 0;
    {
        BatchingMainQueue queue(target);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int n = 0; n < 500; ++n)
                    queue.post([&ran] { ++ran; });
            });
        for (auto& thread : threads)
            thread.join();
    }
    // The wrapper is gone by now, so the waiting batch has to own its tasks; target and ran
    // outlive it because they are declared outside the block.
    target.real.runPending();
    EXPECT_EQ(ran, 2000);
}

}  // namespace
}  // namespace kestrine
