/*
 * Fetches the changelog over HTTP and hands back its first release, blocking the calling thread
 * meanwhile. Transport, HTTP status and decoding are checked in turn, and the first failure ends
 * the call.
 */
#include "core/update/UpdateFeed.h"

#include "core/update/Changelog.h"
#include "core/util/HttpClient.h"

namespace kestrine {

std::optional<ChangelogRelease> UpdateFeed::fetchNewest(HttpClient& http, const std::string& url,
                                                        std::chrono::milliseconds timeout,
                                                        std::string* error) {
    const HttpClient::Response response = http.get(url, timeout);
    if (!response.connected) {
        *error = response.error;
        return std::nullopt;
    }
    if (response.status < 200 || response.status > 299) {
        *error = "the server answered HTTP " + std::to_string(response.status);
        return std::nullopt;
    }
    auto releases = Changelog::decode(response.body, error);
    // An empty list leaves `error` untouched, so callers must pass in an empty string to tell "no
    // release" from a failure.
    if (!releases || releases->empty())
        return std::nullopt;
    return std::move(releases->front());
}

}  // namespace kestrine
