#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/update/ChangelogRelease.h"

namespace kestrine {

class HttpClient;

// The update server's feed: the changelog of its releases, newest first, at "/changelog.json". The
// check reads it to offer a release, the installer to learn which archive it may install.
class UpdateFeed {
public:
    static constexpr const char* path = "/changelog.json";

    // The feed's first release, the newest by the feed's own order; builds further down are not
    // compared. Absent when the fetch or the decoding failed (`error` says why) or when the feed is
    // empty (`error` stays empty).
    static std::optional<ChangelogRelease> fetchNewest(HttpClient& http, const std::string& url,
                                                       std::chrono::milliseconds timeout, std::string* error);
};

}  // namespace kestrine
