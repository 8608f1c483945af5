#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/update/UpdateAddress.h"
#include "core/update/UpdateSource.h"

namespace kestrine {

class AppDefaults;
class HttpClient;
class MainQueue;
class MainQueueLink;

// Asks the update server's feed whether a newer build than this one has been published. The newest
// release is the feed's first; it is offered when its build is higher than the running build and
// than the build whose banner the user dismissed (prefs::dismissedUpdateBuild). A failed fetch or a feed that
// does not decode is one line in the log and no offer: the user is not troubled by a server that is down.
//
// Called on the main thread. The fetch blocks, so it runs through `runInBackground`; the answer
// comes back through the main queue. The checker keeps no state between checks.
class UpdateChecker final : public UpdateSource {
public:
    using Task = std::function<void()>;

    // As long as a browser waits for a page, so a slow server still answers.
    static constexpr std::chrono::seconds feedTimeout{60};

    UpdateChecker(AppDefaults& defaults, MainQueue& mainQueue, std::shared_ptr<HttpClient> http,
                  std::function<void(Task)> runInBackground,
                  std::string builtInAddress = UpdateAddress::builtIn());

    // A check still fetching then delivers nothing.
    ~UpdateChecker() override;
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    void checkForUpdate(Completion completion) override;

private:
    AppDefaults& defaults_;
    MainQueue& mainQueue_;
    // The way back for fetches under way; closed when the checker goes.
    const std::shared_ptr<MainQueueLink> delivery_;
    const std::shared_ptr<HttpClient> http_;
    const std::function<void(Task)> runInBackground_;
    const std::string builtInAddress_;
};

}  // namespace kestrine
