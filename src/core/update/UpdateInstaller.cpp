/*
 * Carries an update from the request to install it to the request to quit. downloadAndInstall()
 * makes the quick checks on the main thread and packs a Job, install() does the blocking work in
 * the background from that Job alone, and finish() receives the outcome on the main thread again.
 * The flag, the error text and the observers are touched only there, so they need no lock. The
 * steps of install() depend on their order: signed manifest, download, digest, unpacking, check of
 * the tree, swap. The first one to fail ends the install with its message.
 */
#include "core/update/UpdateInstaller.h"

#include <unistd.h>

#include <system_error>

#include "core/prefs/AppDefaults.h"
#include "core/prefs/AppVersion.h"
#include "core/update/ArchiveExtractor.h"
#include "core/update/BundleSwap.h"
#include "core/update/Relaunch.h"
#include "core/update/ReleaseManifest.h"
#include "core/update/RunningBundle.h"
#include "core/update/StagedProgram.h"
#include "core/update/UnpackRules.h"
#include "core/update/UpdateAddress.h"
#include "core/update/UpdateChecker.h"
#include "core/update/UpdateFeed.h"
#include "core/update/UpdatePublicKey.h"
#include "core/update/UpdateSignature.h"
#include "core/util/AtomicFile.h"
#include "core/util/HttpClient.h"
#include "core/util/Log.h"
#include "core/util/MainQueueLink.h"
#include "core/util/Uuid.h"

namespace kestrine {

namespace fs = std::filesystem;

// Everything the background work needs, copied off the main thread's objects.
struct UpdateInstaller::Job {
    // install() is static and reads nothing but this copy, so it can run on after the
    // UpdateInstaller is gone. The shared pointers in `backends` keep the client and the checkers
    // alive until then.
    Backends backends;
    std::string feedUrl;
    std::string archiveUrl;
    fs::path bundle;
    Setting setting;
};

namespace {

// The body of a successful GET of `url`; `what` names the download for people.
Status download(HttpClient& http, const std::string& url, const std::string& what, std::string* body) {
    // Not const, so that the body, which may be a whole archive, is moved out below instead of
    // copied.
    HttpClient::Response response = http.get(url, UpdateInstaller::downloadTimeout);
    if (!response.connected)
        return Status::failure("Could not download " + what + ": " + response.error);
    if (response.status < 200 || response.status > 299)
        return Status::failure("Could not download " + what + ": the server answered HTTP " +
                               std::to_string(response.status));
    *body = std::move(response.body);
    return Status::success();
}

// A folder of our own, which other users of the shared temporary folder can neither read nor change.
Status makeWorkingFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder.parent_path(), error);
    // create_directory returns false without an error when the folder already exists. That case
    // becomes file_exists, because a folder made by someone else could have another owner or hold
    // files already. Only the parent may exist beforehand.
    if (!error && !fs::create_directory(folder, error) && !error)
        error = std::make_error_code(std::errc::file_exists);
    if (!error)
        fs::permissions(folder, fs::perms::owner_all, error);
    if (error)
        return Status::failure("Could not make a folder for the update: " + error.message());
    return Status::success();
}

}  // namespace

UpdateInstaller::Setting UpdateInstaller::Setting::forThisProgram() {
    // The shell and the two time limits are not set below and keep the defaults declared in
    // Setting.
    Setting setting;
    setting.bundle = RunningBundle::locate();
    std::error_code error;
    setting.temporaryFolder = fs::temp_directory_path(error);
    if (error)
        setting.temporaryFolder = "/tmp";
    setting.pid = static_cast<int>(::getpid());
    setting.builtInAddress = UpdateAddress::builtIn();
    setting.publicKey = UpdatePublicKey::builtIn();
    setting.runningBuild = AppVersion::build;
    return setting;
}

UpdateInstaller::UpdateInstaller(AppDefaults& defaults, MainQueue& mainQueue, Backends backends,
                                 Setting setting, std::function<void()> quit)
    : defaults_(defaults),
      backends_(std::move(backends)),
      setting_(std::move(setting)),
      quit_(std::move(quit)),
      delivery_(MainQueueLink::make(mainQueue)) {}

UpdateInstaller::~UpdateInstaller() {
    // A background task may still hold `this`, but it uses it only inside the call it posts
    // through this link. Closing the link keeps finish() from running on a destroyed object.
    delivery_->close();
}

int UpdateInstaller::subscribe(std::function<void()> observer) {
    return observers_.add(std::move(observer));
}

void UpdateInstaller::unsubscribe(int token) {
    observers_.remove(token);
}

bool UpdateInstaller::canInstallInPlace() const {
    return setting_.bundle && RunningBundle::isReplaceable(*setting_.bundle);
}

std::optional<std::string> UpdateInstaller::releasePageAddress() const {
    // Passes no place for a refusal: the caller learns only that there is no page to offer.
    return UpdateAddress::resolve(UpdateAddress::configured(defaults_, setting_.builtInAddress), "/",
                                  nullptr);
}

void UpdateInstaller::downloadAndInstall() {
    if (downloading_)
        return;
    // From here on each way out must reach finish(). Otherwise the flag would stay set and later
    // calls would return at the test above.
    downloading_ = true;
    downloadError_.reset();
    observers_.notify();

    const std::string base = UpdateAddress::configured(defaults_, setting_.builtInAddress);
    std::string refusal;
    const auto feedUrl = UpdateAddress::resolve(base, UpdateFeed::path, &refusal);
    // Built from the same base as the feed's address, so the call above has already recorded the
    // reason if the base is refused.
    const auto archiveUrl = UpdateAddress::resolve(base, std::string("/") + archiveName, nullptr);
    if (!feedUrl || !archiveUrl) {
        finish(Status::failure(refusal.empty() ? "Updates are turned off: no update address is set"
                                               : "Cannot update: " + refusal));
        return;
    }
    if (setting_.publicKey.empty()) {
        finish(
            Status::failure("This build of Kestrine cannot install updates: it carries no key to check "
                            "them with"));
        return;
    }
    if (!canInstallInPlace()) {
        finish(
            Status::failure("Kestrine cannot replace itself here: it does not run from a Kestrine.app "
                            "folder of yours. Download the new version from the release page instead."));
        return;
    }
    // Dereferencing the bundle relies on canInstallInPlace(), which has just required it to be
    // set.
    Job job{backends_, *feedUrl, *archiveUrl, *setting_.bundle, setting_};
    backends_.runInBackground([job = std::move(job), delivery = delivery_, this] {
        const Status outcome = install(job);
        // `outcome` is copied into the posted call, since the background task may have ended
        // before the main queue gets to it.
        delivery->post([this, outcome] { finish(outcome); });
    });
}

Status UpdateInstaller::install(const Job& job) {
    const Setting& setting = job.setting;
    std::string feedError;
    const auto newest =
        UpdateFeed::fetchNewest(*job.backends.http, job.feedUrl, UpdateChecker::feedTimeout, &feedError);
    if (!newest)
        return Status::failure(feedError.empty() ? "The update server offers no release"
                                                 : "Could not read the update server's feed: " + feedError);
    // Which archive may be installed is decided by what the publisher signed, never by the feed.
    ReleaseManifest manifest;
    if (Status genuine = UpdateSignature::verifyRelease(*job.backends.verifier, *newest, setting.publicKey,
                                                        setting.runningBuild, archiveName, &manifest);
        !genuine)
        return genuine;

    // The random part gives each attempt its own name, so the remains of an earlier one do not
    // make makeWorkingFolder() fail.
    const fs::path working = setting.temporaryFolder / ("Kestrine-update-" + Uuid::random());
    if (Status made = makeWorkingFolder(working); !made)
        return made;
    std::string archive;
    if (Status fetched = download(*job.backends.http, job.archiveUrl, "the update", &archive); !fetched)
        return fetched;
    if (Status kept = AtomicFile::write(working / archiveName, archive); !kept)
        return kept;
    // Nothing of an archive we did not publish is ever unpacked: unpacking is where a crafted
    // archive would do its harm.
    if (Status genuine = UpdateSignature::verifyArchive(*job.backends.digest, manifest, archive); !genuine)
        return genuine;

    // Unpacks the bytes in memory that were just hashed, not the copy written to disk. A change to
    // that file in between therefore cannot alter what is installed.
    if (Status unpacked = job.backends.extractor->extract(archive, working); !unpacked)
        return unpacked;
    if (Status safe = UnpackRules::tree(working); !safe)
        return safe;
    const fs::path app = working / RunningBundle::folderName;
    std::error_code error;
    // symlink_status does not follow links, so an archive whose bundle folder is itself a link is
    // refused, even if the link stays inside the working folder.
    if (!fs::is_directory(fs::symlink_status(app, error)) ||
        !fs::is_regular_file(app / RunningBundle::programPath, error))
        return Status::failure(archiveMissingApp);

    // The first callback tests the staged copy against the signed manifest rather than the feed.
    // The second gives the relaunch the previous bundle, so that it can be brought back.
    if (Status swapped = BundleSwap::replace(
            app, job.bundle,
            [&](const fs::path& staged) {
                return StagedProgram::check(staged, manifest, setting.versionTimeout);
            },
            [&](const fs::path& previous) {
                return Relaunch::after(setting.pid, job.bundle, previous,
                                       AppVersion::line(manifest.version, manifest.build), setting.startLimit,
                                       setting.shell);
            });
        !swapped)
        return swapped;
    fs::remove_all(working, error);  // only clutter in the temporary folder when it fails
    return Status::success();
}

void UpdateInstaller::reportFailedStart(const std::string& release) {
    // Shares finish() with failed installs, so this message is logged, stored and announced to
    // observers in the same way.
    finish(Status::failure(release + " did not start on this system; Kestrine went back to this version"));
}

void UpdateInstaller::finish(const Status& outcome) {
    if (outcome) {
        if (quit_)
            quit_();
    } else {
        Log::line("[UpdateChecker] Install failed: " + outcome.message());
        // Stored before the flag is cleared and the observers are called, so that an observer sees
        // the end of the install together with its reason.
        downloadError_ = outcome.message();
    }
    downloading_ = false;
    observers_.notify();
}

}  // namespace kestrine
