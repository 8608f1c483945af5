#include "core/update/UpdateChecker.h"

#include <vector>

#include "core/prefs/AppDefaults.h"
#include "core/prefs/AppVersion.h"
#include "core/update/Changelog.h"
#include "core/util/HttpClient.h"
#include "core/util/Log.h"
#include "core/util/MainQueue.h"
#include "core/util/MainQueueLink.h"

namespace kestrine {
namespace {

constexpr const char* feedPath = "/changelog.json";

void checkFailed(const std::string& description) {
    Log::line("[UpdateChecker] Check failed: " + description);
}

// The feed's first release, which is the newest by the feed's own order; builds further down are not
// compared. Absent when the fetch or the decoding failed (and logged) or the feed is empty.
std::optional<ChangelogRelease> fetchNewest(HttpClient& http, const std::string& url) {
    const HttpClient::Response response = http.get(url, UpdateChecker::feedTimeout);
    if (!response.connected) {
        checkFailed(response.error);
        return std::nullopt;
    }
    if (response.status < 200 || response.status > 299) {
        checkFailed("the server answered HTTP " + std::to_string(response.status));
        return std::nullopt;
    }
    std::string error;
    auto releases = Changelog::decode(response.body, &error);
    if (!releases) {
        checkFailed(error);
        return std::nullopt;
    }
    if (releases->empty())
        return std::nullopt;
    return std::move(releases->front());
}

}  // namespace

UpdateChecker::UpdateChecker(AppDefaults& defaults, MainQueue& mainQueue, std::shared_ptr<HttpClient> http,
                             std::function<void(Task)> runInBackground, std::string builtInAddress)
    : defaults_(defaults),
      mainQueue_(mainQueue),
      delivery_(MainQueueLink::make(mainQueue)),
      http_(std::move(http)),
      runInBackground_(std::move(runInBackground)),
      builtInAddress_(std::move(builtInAddress)) {}

UpdateChecker::~UpdateChecker() {
    delivery_->close();
}

void UpdateChecker::checkForUpdate(Completion completion) {
    std::string refusal;
    const auto feed =
        UpdateAddress::resolve(UpdateAddress::configured(defaults_, builtInAddress_), feedPath, &refusal);
    if (!feed) {
        // An empty address means this build or this user has no updates: nothing to say about it.
        if (!refusal.empty())
            checkFailed(refusal);
        mainQueue_.post([completion = std::move(completion)] { completion(std::nullopt); });
        return;
    }
    // The fetch holds its own share of the client and of the way back, so a check still under way when
    // the checker goes (at quit) ends quietly.
    runInBackground_([http = http_, url = *feed, delivery = delivery_, defaults = &defaults_,
                      completion = std::move(completion)]() mutable {
        auto newest = fetchNewest(*http, url);
        delivery->post([newest = std::move(newest), defaults, completion = std::move(completion)] {
            // Read only now, so that a banner dismissed while the feed was on its way counts.
            const std::int64_t dismissed = defaults->integerValue(dismissedBuildKey);
            if (!newest || newest->build <= AppVersion::build || newest->build <= dismissed) {
                completion(std::nullopt);
                return;
            }
            completion(UpdateInfo{newest->version, newest->build, newest->highlights});
        });
    });
}

}  // namespace kestrine
