#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "core/store/RequestStore.h"
#include "server/HookRoutes.h"
#include "support/Eventually.h"
#include "support/LogCapture.h"
#include "support/StoreEnvironment.h"

namespace kestrine {
namespace {

// The most frequent hook goes to the main thread once: its lane reads the transcript without asking
// the main thread first, and one step there both clears the session and fills in its prompt.
TEST(HookRoutesPreToolUse, ReadsInTheLaneAndReachesTheStoreInOneStep) {
    test::StoreEnvironment environment;
    test::LogCapture log;
    std::atomic<int> reads{0};
    std::atomic<int> prompt{0};
    HookRoutes routes(environment.store, environment.queue, environment.queue, [&](const std::string&) {
        ++reads;
        TranscriptSummary summary;
        summary.lastUserPrompt = "prompt " + std::to_string(++prompt);
        return summary;
    });
    std::mutex mutex;
    std::vector<unsigned> answers;
    const auto send = [&](const std::string& fields) {
        routes.handle(HookHandler::Route::preToolUse, R"({"session_id":"s1","cwd":"/work")" + fields + "}",
                      {[&](HookHandler::Reply reply) {
                           const std::lock_guard lock(mutex);
                           answers.push_back(reply.status);
                       },
                       nullptr});
    };
    const auto settled = [&](int readsSoFar) {
        // The main thread stands still meanwhile: the read cannot wait for it.
        return test::eventually([&] { return reads.load() == readsSoFar && !routes.hasWorkInFlight(); });
    };
    environment.store.addNotification(
        {"e1", "s1", "/work", "elicitation_dialog", "Name?", "", "", environment.queue.now()});

    send(R"(,"transcript_path":"/t/s1.jsonl")");
    ASSERT_TRUE(settled(1));
    EXPECT_EQ(environment.store.notifications().size(), 1u) << "the store changed off the main thread";
    environment.queue.runPending();
    EXPECT_TRUE(environment.store.notifications().empty());
    EXPECT_EQ(environment.store.sessions().at("s1").lastPrompt, "prompt 1");
    EXPECT_FALSE(routes.hasWorkInFlight()) << "the main thread handed work back to the lane";
    EXPECT_EQ(environment.queue.runPending(), 0);

    // Read again, the transcript's newer prompt does not replace the one known; a hook that names no
    // transcript reads nothing.
    send(R"(,"transcript_path":"/t/s1.jsonl")");
    send("");
    ASSERT_TRUE(settled(2));
    environment.queue.runPending();
    EXPECT_EQ(environment.store.sessions().at("s1").lastPrompt, "prompt 1");
    EXPECT_EQ(reads.load(), 2);
    const std::lock_guard lock(mutex);
    EXPECT_EQ(answers, (std::vector<unsigned>{200, 200, 200}));
}

}  // namespace
}  // namespace kestrine
