/*
 * Decides whether the What's New sheet is due and what it lists, by comparing the stored last-seen
 * version with the running one and with the changelog's releases. Both loaders read the file
 * afresh through readReleases and turn an empty list into an absent result. Closing the sheet that
 * opened by itself stores the running version, and checkWhatsNew then answers false until another
 * version runs.
 */
#include "core/update/WhatsNew.h"

#include "core/prefs/AppDefaults.h"
#include "core/prefs/Preferences.h"
#include "core/update/Changelog.h"
#include "core/util/AtomicFile.h"
#include "core/util/Log.h"

namespace kestrine {

WhatsNew::WhatsNew(AppDefaults& defaults, std::filesystem::path changelogFile, std::string runningVersion)
    : defaults_(defaults),
      changelogFile_(std::move(changelogFile)),
      runningVersion_(std::move(runningVersion)) {}

bool WhatsNew::checkWhatsNew() const {
    // An unset preference is an empty optional, which differs from any string, so a first run
    // answers true.
    return defaults_.get(prefs::lastSeenVersion) != runningVersion_;
}

std::optional<std::vector<ChangelogRelease>> WhatsNew::readReleases() const {
    Status status = Status::success();
    const auto content = AtomicFile::read(changelogFile_, &status);
    if (!content) {
        // A missing file leaves the status at success, so only real read failures are logged.
        if (!status)
            Log::line("[WhatsNew] Cannot read the changelog: " + status.message());
        return std::nullopt;
    }
    std::string error;
    auto releases = Changelog::decode(*content, &error);
    if (!releases) {
        // The program still runs; it only has nothing to tell about itself.
        Log::line("[WhatsNew] The changelog does not decode: " + error);
        return std::vector<ChangelogRelease>{};
    }
    return releases;
}

std::optional<std::vector<ChangelogRelease>> WhatsNew::loadChangelog() const {
    auto releases = readReleases();
    if (!releases || releases->empty())
        return std::nullopt;
    if (const auto lastSeen = defaults_.get(prefs::lastSeenVersion)) {
        std::vector<ChangelogRelease> unseen;
        for (const auto& release : *releases) {
            if (release.version != *lastSeen)
                unseen.push_back(release);
        }
        if (!unseen.empty())
            return unseen;
    }
    // Also reached when the file lists nothing but the last-seen version. front() is the newest
    // release only as long as the file lists the newest first.
    return std::vector<ChangelogRelease>{releases->front()};
}

std::optional<std::vector<ChangelogRelease>> WhatsNew::loadFullChangelog() const {
    auto releases = readReleases();
    if (!releases || releases->empty())
        return std::nullopt;
    return releases;
}

void WhatsNew::close(bool showedFullChangelog) {
    if (!showedFullChangelog)
        defaults_.set(prefs::lastSeenVersion, runningVersion_);
}

}  // namespace kestrine
