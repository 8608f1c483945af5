#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/prefs/AppVersion.h"
#include "core/update/ChangelogRelease.h"

namespace kestrine {

class AppDefaults;

// Which releases of the bundled changelog the What's New sheet lists, and when it opens by itself:
// once per version, until the user closes it (prefs::lastSeenVersion holds the version whose sheet the
// user last closed). Main thread only (it reads the preferences).
class WhatsNew {
public:
    WhatsNew(AppDefaults& defaults, std::filesystem::path changelogFile,
             std::string runningVersion = AppVersion::version);

    // Whether the sheet opens by itself when the panel is first shown: the running version has not
    // been seen yet (also on the very first run).
    bool checkWhatsNew() const;

    // The releases the sheet lists: after an update, every release but the last-seen one (older ones
    // included, in file order); on a first run, or when nothing else is left, the newest alone.
    // Absent when the file is missing or unreadable, or holds no release (a file that does not decode
    // counts as holding none).
    std::optional<std::vector<ChangelogRelease>> loadChangelog() const;

    // Every release, for the menu's full changelog; absent when there is none to show.
    std::optional<std::vector<ChangelogRelease>> loadFullChangelog() const;

    // The user closed the sheet. Only the sheet that opened for this version records it as seen; the
    // full changelog asked for from the menu does not.
    void close(bool showedFullChangelog);

private:
    std::optional<std::vector<ChangelogRelease>> readReleases() const;

    AppDefaults& defaults_;
    const std::filesystem::path changelogFile_;
    const std::string runningVersion_;
};

}  // namespace kestrine
