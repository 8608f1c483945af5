#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/update/ChangelogChange.h"

namespace kestrine {

// One published build as the changelog describes it: the bundled What's New list and the update
// server's feed share this record.
struct ChangelogRelease {
    std::string version;     // shown to people, e.g. "1.9.12"
    std::int64_t build = 0;  // what decides whether a release is newer than the running program
    std::string date;        // shown as written
    std::string highlights;
    std::vector<ChangelogChange> changes;  // in display order
    // The update feed's release carries its signed ReleaseManifest text and the Ed25519 signature of
    // that text in hexadecimal; both are empty when the release has none (the bundled changelog never
    // does). Only a release with both can be installed.
    std::string manifest;
    std::string manifestSignature;

    bool operator==(const ChangelogRelease&) const = default;
};

}  // namespace kestrine
