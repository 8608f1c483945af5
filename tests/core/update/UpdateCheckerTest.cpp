#include "core/update/UpdateChecker.h"

#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/prefs/AppDefaults.h"
#include "core/prefs/AppVersion.h"
#include "core/prefs/Preferences.h"
#include "core/update/ManualUpdateCheck.h"
#include "core/util/HttpClient.h"
#include "support/LogCapture.h"
#include "support/ManualMainQueue.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

using UpdateInfo = UpdateSource::UpdateInfo;
constexpr std::int64_t running = AppVersion::build;

// Serves one answer to every GET and remembers what was asked, and from which thread.
class FakeHttpClient final : public HttpClient {
public:
    Response get(const std::string& url, std::chrono::milliseconds) override {
        std::lock_guard lock(mutex);
        urls.push_back(url);
        threads.push_back(std::this_thread::get_id());
        return answer;
    }
    Response post(const std::string&, const std::string&,
                  const std::vector<std::pair<std::string, std::string>>&,
                  std::chrono::milliseconds) override {
        ADD_FAILURE() << "the update check only reads";
        return {};
    }

    std::mutex mutex;
    Response answer;
    std::vector<std::string> urls;
    std::vector<std::thread::id> threads;
};

struct Release {
    std::string version;
    std::int64_t build;
    std::string highlights = "Highlights of " + version;
};

std::string feedOf(const std::vector<Release>& releases) {
    nlohmann::json feed = nlohmann::json::array();
    for (const auto& release : releases) {
        feed.push_back({{"version", release.version},
                        {"build", release.build},
                        {"date", "2027-01-04"},
                        {"highlights", release.highlights},
                        {"changes", {{{"type", "fixed"}, {"text", "Something"}}}}});
    }
    return feed.dump();
}

class UpdateCheckerTest : public ::testing::Test {
protected:
    UpdateCheckerTest() { serve(200, "[]"); }

    void serve(long status, std::string body) { http->answer = {true, status, std::move(body), ""}; }
    void serve(const std::vector<Release>& releases) { serve(200, feedOf(releases)); }

    UpdateChecker checker(std::string builtInAddress = "https://updates.example.org/kestrine") {
        return UpdateChecker(
            defaults, queue, http,
            [this](UpdateChecker::Task task) { background.push_back(std::move(task)); },
            std::move(builtInAddress));
    }

    // Runs one check to its end: the background work, then the main queue. Fails the test unless the
    // completion ran exactly once.
    std::optional<UpdateInfo> run(UpdateSource& source) {
        int calls = 0;
        std::optional<UpdateInfo> result;
        source.checkForUpdate([&](std::optional<UpdateInfo> update) {
            ++calls;
            result = std::move(update);
        });
        for (std::size_t i = 0; i < background.size(); ++i)
            background[i]();
        background.clear();
        queue.runPending();
        EXPECT_EQ(calls, 1);
        return result;
    }
    std::optional<UpdateInfo> check(std::string builtInAddress = "https://updates.example.org/kestrine") {
        auto instance = checker(std::move(builtInAddress));
        return run(instance);
    }

    test::TempHome home;
    AppDefaults defaults{home.configDir() / "kestrine/preferences.json"};
    test::ManualMainQueue queue;
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    std::vector<UpdateChecker::Task> background;
};

struct OfferCase {
    const char* name;
    std::vector<Release> feed;
    std::optional<std::int64_t> dismissed;
    std::optional<std::int64_t> offered;  // the build on offer, if any
};

class UpdateCheckerOfferTest : public UpdateCheckerTest, public ::testing::WithParamInterface<OfferCase> {};

const OfferCase offerCases[] = {
    {"NewerBuild", {{"2.0", running + 1}}, std::nullopt, running + 1},
    // The feed's order decides: a higher build further down is never looked at.
    {"OnlyTheFirstReleaseCounts", {{"2.0", running + 1}, {"2.5", running + 5}}, std::nullopt, running + 1},
    {"FirstNotNewerHidesLaterOnes", {{"1.9", running}, {"2.5", running + 5}}, std::nullopt, std::nullopt},
    {"EqualBuild", {{"1.9.12", running}}, std::nullopt, std::nullopt},
    {"OlderBuild", {{"1.0", running - 1}}, std::nullopt, std::nullopt},
    {"EmptyFeed", {}, std::nullopt, std::nullopt},
    {"DismissedThisBuild", {{"2.0", running + 2}}, running + 2, std::nullopt},
    {"DismissedALaterBuild", {{"2.0", running + 2}}, running + 3, std::nullopt},
    {"DismissedAnEarlierBuild", {{"2.0", running + 2}}, running + 1, running + 2},
};

TEST_P(UpdateCheckerOfferTest, OffersTheNewestReleaseOnlyWhenItIsNewerAndNotDismissed) {
    serve(GetParam().feed);
    if (GetParam().dismissed)
        defaults.set(prefs::dismissedUpdateBuild.key, *GetParam().dismissed);
    const auto update = check();
    if (!GetParam().offered) {
        EXPECT_EQ(update, std::nullopt);
        return;
    }
    const Release& first = GetParam().feed.front();
    EXPECT_EQ(update, (UpdateInfo{first.version, *GetParam().offered, first.highlights}));
}

INSTANTIATE_TEST_SUITE_P(Feeds, UpdateCheckerOfferTest, ::testing::ValuesIn(offerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckerTest, AFailedCheckSaysWhyInOneLineAndOffersNothing) {
    struct Failure {
        HttpClient::Response answer;
        std::string line;
    };
    const Failure failures[] = {
        {{false, 0, "", "Failed to connect to updates.example.org port 443"},
         "[UpdateChecker] Check failed: Failed to connect to updates.example.org port 443"},
        {{true, 404, "<html>Not found</html>", ""},
         "[UpdateChecker] Check failed: the server answered HTTP 404"},
        // A newer release that lacks a member fails the whole feed, so nothing half-read is offered.
        {{true, 200, R"([{"version": "2.0", "build": 99999, "date": "d", "changes": []}])", ""},
         "[UpdateChecker] Check failed: release 0, \"highlights\" is missing"},
        {{true, 200, R"({"version": "2.0"})", ""},
         "[UpdateChecker] Check failed: the changelog is not a JSON array"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.line);
        http->answer = failure.answer;
        test::LogCapture log;
        EXPECT_EQ(check(), std::nullopt);
        EXPECT_EQ(log.lines(), std::vector<std::string>{failure.line});
    }
}

TEST_F(UpdateCheckerTest, TheMenuCheckOffersADismissedReleaseAgain) {
    serve({{"2.0", running + 2}});
    defaults.set(prefs::dismissedUpdateBuild.key, running + 2);
    auto automatic = checker();
    EXPECT_EQ(run(automatic), std::nullopt);
    EXPECT_TRUE(defaults.hasValue(prefs::dismissedUpdateBuild.key))
        << "the automatic check keeps the dismissal";

    ManualUpdateCheck manual(defaults, automatic);
    EXPECT_EQ(run(manual), (UpdateInfo{"2.0", running + 2, "Highlights of 2.0"}));
    EXPECT_FALSE(defaults.hasValue(prefs::dismissedUpdateBuild.key));
}

// The dismissal is read when the feed has arrived, not when the check started.
TEST_F(UpdateCheckerTest, ABannerDismissedDuringTheFetchCounts) {
    serve({{"2.0", running + 2}});
    auto instance = checker();
    std::optional<std::optional<UpdateInfo>> result;
    instance.checkForUpdate([&](std::optional<UpdateInfo> update) { result = std::move(update); });
    ASSERT_EQ(background.size(), 1u);
    background.front()();
    defaults.set(prefs::dismissedUpdateBuild.key, running + 2);
    EXPECT_FALSE(result) << "the answer waits for the main queue";
    queue.runPending();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::nullopt);
}

// At quit the checker and then the main queue go while a fetch may still be under way.
TEST_F(UpdateCheckerTest, AFetchThatOutlivesTheCheckerDeliversNothing) {
    serve({{"2.0", running + 1}});
    bool answered = false;
    {
        auto instance = checker();
        instance.checkForUpdate([&](std::optional<UpdateInfo>) { answered = true; });
    }
    ASSERT_EQ(background.size(), 1u);
    background.front()();
    EXPECT_EQ(http->urls.size(), 1u);
    EXPECT_EQ(queue.runPending(), 0);
    EXPECT_FALSE(answered);
}

// The fetch blocks, so it never runs on the caller's (main) thread; the answer comes back there.
TEST_F(UpdateCheckerTest, FetchesOnAnotherThreadAndAnswersOnTheMainQueue) {
    serve({{"2.0", running + 1}});
    std::vector<std::thread> threads;
    UpdateChecker instance(
        defaults, queue, http, [&](UpdateChecker::Task task) { threads.emplace_back(std::move(task)); },
        "https://updates.example.org");
    std::optional<std::optional<UpdateInfo>> result;
    std::thread::id answeredOn;
    instance.checkForUpdate([&](std::optional<UpdateInfo> update) {
        result = std::move(update);
        answeredOn = std::this_thread::get_id();
    });
    EXPECT_TRUE(queue.runUntil([&] { return result.has_value(); }));
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (UpdateInfo{"2.0", running + 1, "Highlights of 2.0"}));
    EXPECT_EQ(answeredOn, std::this_thread::get_id());
    ASSERT_EQ(http->threads.size(), 1u);
    EXPECT_NE(http->threads.front(), std::this_thread::get_id());
}

struct AddressCase {
    const char* name;
    std::string base;
    std::optional<std::string> feed;  // what is fetched; absent: nothing is
    std::string refusal;              // why the address is refused; empty: no line (updates are off)
};

class UpdateAddressTest : public UpdateCheckerTest, public ::testing::WithParamInterface<AddressCase> {};

const AddressCase addressCases[] = {
    {"Https", "https://updates.example.org/kestrine", "https://updates.example.org/kestrine/changelog.json",
     ""},
    {"HttpsWithFinalSlash", "https://updates.example.org/", "https://updates.example.org/changelog.json", ""},
    {"HttpsWithPort", "HTTPS://updates.example.org:8443", "HTTPS://updates.example.org:8443/changelog.json",
     ""},
    {"HttpToLoopbackV4", "http://127.0.0.1:8123", "http://127.0.0.1:8123/changelog.json", ""},
    {"HttpToLoopbackV6", "http://[::1]:8123/feed", "http://[::1]:8123/feed/changelog.json", ""},
    {"HttpToLocalhost", "http://LocalHost:8123", "http://LocalHost:8123/changelog.json", ""},
    {"Empty", "", std::nullopt, ""},
    {"HttpElsewhere", "http://example.com", std::nullopt, "is not an https address"},
    {"HttpToANameStartingLikeLoopback", "http://127.0.0.1.example.com/", std::nullopt,
     "is not an https address"},
    {"HttpWithLoopbackAsUserName", "http://127.0.0.1@example.com", std::nullopt, "has no valid host"},
    {"HttpToLoopbackWithBadPort", "http://127.0.0.1:80x", std::nullopt, "has no valid host"},
    {"OtherScheme", "ftp://updates.example.org", std::nullopt, "is not an https address"},
    {"NoScheme", "updates.example.org", std::nullopt, "is not an https address"},
    {"NoHost", "https:///kestrine", std::nullopt, "has no valid host"},
    {"Query", "https://updates.example.org/?channel=beta", std::nullopt, "has a query or fragment"},
};

TEST_P(UpdateAddressTest, FetchesTheFeedOnlyFromAnAcceptedAddress) {
    serve({{"2.0", running + 1}});
    test::LogCapture log;
    const auto update = check(GetParam().base);
    if (GetParam().feed) {
        EXPECT_EQ(http->urls, std::vector<std::string>{*GetParam().feed});
        EXPECT_TRUE(update);
    } else {
        EXPECT_TRUE(http->urls.empty());
        EXPECT_EQ(update, std::nullopt);
    }
    std::vector<std::string> lines;
    if (!GetParam().refusal.empty())
        lines.push_back("[UpdateChecker] Check failed: the update address \"" + GetParam().base + "\" " +
                        GetParam().refusal);
    EXPECT_EQ(log.lines(), lines);
}

INSTANTIATE_TEST_SUITE_P(Addresses, UpdateAddressTest, ::testing::ValuesIn(addressCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckerTest, ThePreferenceReplacesTheBuiltInAddress) {
    serve({{"2.0", running + 1}});
    defaults.set(prefs::updateBaseURL.key, "http://127.0.0.1:9000");
    EXPECT_TRUE(check("https://updates.example.org"));
    EXPECT_EQ(http->urls, std::vector<std::string>{"http://127.0.0.1:9000/changelog.json"});

    // An empty preference turns updates off even in a build that has an address.
    defaults.set(prefs::updateBaseURL.key, "");
    EXPECT_EQ(check("https://updates.example.org"), std::nullopt);
    EXPECT_EQ(http->urls.size(), 1u);

    defaults.remove(prefs::updateBaseURL.key);
    EXPECT_TRUE(check("https://updates.example.org"));
    EXPECT_EQ(http->urls.back(), "https://updates.example.org/changelog.json");
}

}  // namespace
}  // namespace kestrine
