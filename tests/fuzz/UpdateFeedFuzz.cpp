// The update server's feed and the address it is fetched from. The first line of the input is the
// update address the build carries, the rest the feed the server answers with: whoever controls the
// network, or the server, writes both.
// Checked promises:
//   - the feed is read the same way twice, and the check and the installer see the same newest
//     release (the feed's first);
//   - the feed is fetched only from an https address, or plain http to this machine, with no user
//     information that could make one host look like another, and nothing is fetched from a refused
//     address;
//   - an offer is exactly the newest release when its build is newer than the running build and the
//     dismissed one, never otherwise, and carries that release's version, build and highlights;
//   - what the installer says of the release is one line, however the feed writes its version;
//   - the installer accepts a release only when its manifest is one the publisher signed, and then
//     the release is offered and its numbers are the signed ones;
//   - versions written as dotted numbers compare as an order: equal to themselves, antisymmetric, and
//     unchanged by trailing zeros.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "FuzzSigning.h"
#include "FuzzSupport.h"
#include "core/prefs/AppDefaults.h"
#include "core/prefs/AppVersion.h"
#include "core/prefs/Preferences.h"
#include "core/update/Changelog.h"
#include "core/update/ReleaseManifest.h"
#include "core/update/UpdateChecker.h"
#include "core/update/UpdateFeed.h"
#include "core/update/UpdatePublicKey.h"
#include "core/update/UpdateSignature.h"
#include "core/util/DottedVersion.h"
#include "core/util/HttpClient.h"
#include "core/util/Log.h"
#include "core/util/MainQueue.h"
#include "net/SodiumSignatureVerifier.h"

using namespace kestrine;

namespace {

constexpr std::int64_t dismissedBuild = 45;
constexpr const char* archiveName = "Kestrine.zip";

class ServingClient final : public HttpClient {
public:
    Response get(const std::string& url, std::chrono::milliseconds) override {
        urls.push_back(url);
        return {true, 200, body, ""};
    }
    Response post(const std::string&, const std::string&,
                  const std::vector<std::pair<std::string, std::string>>&,
                  std::chrono::milliseconds) override {
        fuzz::require(false, "the update check only reads");
        return {};
    }

    std::string body;
    std::vector<std::string> urls;
};

class Queue final : public MainQueue {
public:
    void post(Task task) override { tasks.push_back(std::move(task)); }
    void postAfter(std::chrono::milliseconds, Task task) override { tasks.push_back(std::move(task)); }
    void drain() {
        while (!tasks.empty()) {
            Task task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }

    std::deque<Task> tasks;
};

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Whether `url` may be fetched: read here independently of the code that builds it.
bool fetchable(const std::string& url) {
    const std::string lower = lowercase(url);
    const bool https = lower.rfind("https://", 0) == 0;
    const bool http = lower.rfind("http://", 0) == 0;
    if (!https && !http)
        return false;
    const std::string rest = url.substr(https ? 8 : 7);
    const std::string authority = lowercase(rest.substr(0, rest.find('/')));
    if (authority.empty() || authority.find('@') != std::string::npos ||
        url.find_first_of("?#") != std::string::npos)
        return false;
    if (https)
        return true;
    for (const char* host : {"127.0.0.1", "localhost", "[::1]"}) {
        const std::string name(host);
        if (authority == name)
            return true;
        if (authority.rfind(name + ":", 0) == 0) {
            const std::string port = authority.substr(name.size() + 1);
            if (!port.empty() &&
                std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
                return true;
        }
    }
    return false;
}

// One check to its end, the way the tray runs it: the fetch in the background, the answer on the
// main thread.
std::optional<UpdateSource::UpdateInfo> check(AppDefaults& defaults, const std::string& address,
                                              ServingClient& client) {
    Queue queue;
    auto http = std::shared_ptr<HttpClient>(&client, [](HttpClient*) {});
    int answers = 0;
    std::optional<UpdateSource::UpdateInfo> offer;
    {
        UpdateChecker checker(
            defaults, queue, http, [](UpdateChecker::Task task) { task(); }, address);
        checker.checkForUpdate([&](std::optional<UpdateSource::UpdateInfo> info) {
            ++answers;
            offer = std::move(info);
        });
        queue.drain();
    }
    fuzz::require(answers == 1, "every check answers once");
    return offer;
}

AppDefaults& defaultsWith(std::optional<std::int64_t> dismissed) {
    const auto file = fuzz::scratchFolder() / (dismissed ? "dismissed.json" : "fresh.json");
    fuzz::writeFile(file, dismissed ? "{\"" + std::string(prefs::dismissedUpdateBuild.key) +
                                          "\": " + std::to_string(*dismissed) + "}"
                                    : std::string("{}"));
    return *new AppDefaults(file);
}

void checkVersionOrder(const std::string& version) {
    const auto parts = DottedVersion::parse(version);
    if (!parts)
        return;
    fuzz::require(!parts->empty(), "a version that reads has a number");
    fuzz::require(DottedVersion::compare(*parts, *parts) == 0, "a version equals itself");
    auto padded = *parts;
    padded.push_back(0);
    fuzz::require(DottedVersion::compare(*parts, padded) == 0, "trailing zeros change nothing");
    static const auto running = *DottedVersion::parse(AppVersion::version);
    const int forth = DottedVersion::compare(*parts, running);
    const int back = DottedVersion::compare(running, *parts);
    fuzz::require((forth < 0) == (back > 0) && (forth == 0) == (back == 0), "the order is antisymmetric");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto quiet = Log::setSink([](std::string_view) {});
    static AppDefaults& fresh = defaultsWith(std::nullopt);
    static AppDefaults& dismissed = defaultsWith(dismissedBuild);
    static const SodiumSignatureVerifier verifier;

    const std::string input = fuzz::text(data, size);
    const std::size_t lineEnd = std::min(input.find('\n'), input.size());
    const std::string address = input.substr(0, lineEnd);
    ServingClient client;
    client.body = input.substr(std::min(lineEnd + 1, input.size()));

    std::string error;
    const auto releases = Changelog::decode(client.body, &error);
    std::string againError;
    fuzz::require(Changelog::decode(client.body, &againError) == releases && againError == error,
                  "the feed reads the same twice");
    std::string fetchError;
    const auto newest = UpdateFeed::fetchNewest(client, "https://updates.example.org/changelog.json",
                                                std::chrono::seconds(1), &fetchError);
    fuzz::require(
        newest == (releases && !releases->empty() ? std::optional(releases->front()) : std::nullopt),
        "the newest release is the feed's first");
    fuzz::require(fetchError.empty() == (releases.has_value()), "only a feed that fails to read says why");
    client.urls.clear();

    const auto offer = check(fresh, address, client);
    for (const std::string& url : client.urls)
        fuzz::require(fetchable(url), "the feed is fetched over https or from this machine only");
    const bool fetched = !client.urls.empty();
    if (!fetched)
        fuzz::require(!offer, "nothing is offered without a fetch");

    const bool newer = fetched && newest && newest->build > AppVersion::build;
    fuzz::require(offer.has_value() == newer,
                  "a release is offered exactly when it is newer than this build");
    if (offer) {
        fuzz::require(offer->version == newest->version && offer->build == newest->build &&
                          offer->highlights == newest->highlights,
                      "the offer is the newest release");
    }
    const auto afterDismissal = check(dismissed, address, client);
    fuzz::require(afterDismissal.has_value() == (newer && newest->build > dismissedBuild),
                  "a dismissed build or an older one is not offered again");

    if (newest) {
        checkVersionOrder(newest->version);
        // What the installer would do with the same release.
        ReleaseManifest manifest;
        const Status verdict = UpdateSignature::verifyRelease(verifier, *newest, fuzz::publisherPublicKey(),
                                                              AppVersion::build, archiveName, &manifest);
        fuzz::require(verdict.message().find_first_of("\r\n") == std::string::npos,
                      "the installer's reason is one line, for the log and the banner");
        const bool installable = verdict.ok();
        if (installable) {
            fuzz::require(UpdatePublicKey::fromHex(newest->manifestSignature) ==
                              fuzz::publisherSignature(newest->manifest),
                          "only the publisher's own signature makes a release installable");
            fuzz::require(manifest.build == newest->build && manifest.version == newest->version,
                          "an installable release is the one signed");
            fuzz::require(!fetched || offer, "an installable release is offered");
        }
    }
    return 0;
}
