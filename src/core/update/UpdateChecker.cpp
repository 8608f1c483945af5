#include "core/update/UpdateChecker.h"

#include "core/prefs/AppDefaults.h"
#include "core/prefs/AppVersion.h"
#include "core/prefs/Preferences.h"
#include "core/update/UpdateFeed.h"
#include "core/util/Log.h"
#include "core/util/MainQueue.h"
#include "core/util/MainQueueLink.h"

namespace kestrine {
namespace {

void checkFailed(const std::string& description) {
    Log::line("[UpdateChecker] Check failed: " + description);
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
    const auto feed = UpdateAddress::resolve(UpdateAddress::configured(defaults_, builtInAddress_),
                                             UpdateFeed::path, &refusal);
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
        std::string error;
        auto newest = UpdateFeed::fetchNewest(*http, url, UpdateChecker::feedTimeout, &error);
        if (!error.empty())
            checkFailed(error);
        delivery->post([newest = std::move(newest), defaults, completion = std::move(completion)] {
            // Read only now, so that a banner dismissed while the feed was on its way counts.
            const std::int64_t dismissed = defaults->get(prefs::dismissedUpdateBuild);
            if (!newest || newest->build <= AppVersion::build || newest->build <= dismissed) {
                completion(std::nullopt);
                return;
            }
            completion(UpdateInfo{newest->version, newest->build, newest->highlights});
        });
    });
}

}  // namespace kestrine
