#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/util/ObserverList.h"
#include "core/util/Status.h"

namespace kestrine {

class AppDefaults;
class ArchiveDigest;
class ArchiveExtractor;
class HttpClient;
class MainQueue;
class MainQueueLink;
class SignatureVerifier;

// Downloads the newest release archive, checks that we published it and puts it in place of the
// running bundle, then quits so that a small relaunch shell can start the new version.
//
// The feed's newest release ("/changelog.json") must carry a manifest signed with the key built into
// the program, for a build newer than this one, naming the archive "/Kestrine.zip" by its SHA-256
// (UpdateSignature); nothing of the archive is unpacked before it matches. It is unpacked into a fresh
// folder in the temporary folder, refusing anything that would land, or point, outside it. The new
// program must then answer "--version" with the manifest's version before it takes the installed
// one's place. The swap moves the installed bundle back on any failure, so a failed install leaves
// it exactly as it was; after the swap the previous bundle is kept until the new version has started
// once, and comes back if it does not (Relaunch).
//
// Only a bundle this user owns can be replaced (an unpacked archive, say in ~/.local/opt); a copy
// installed by the package manager is updated by it, and the banner offers the release page instead.
//
// An observable object for the update banner. Main thread only; the blocking work runs through
// `runInBackground` and reports back through the main queue.
class UpdateInstaller {
public:
    using Task = std::function<void()>;

    static constexpr const char* archiveName = "Kestrine.zip";
    static constexpr const char* archiveMissingApp = "Update archive missing Kestrine.app";
    // Long enough for a whole release over a slow line.
    static constexpr std::chrono::minutes downloadTimeout{30};

    struct Backends {
        std::shared_ptr<HttpClient> http;
        std::shared_ptr<const SignatureVerifier> verifier;
        std::shared_ptr<const ArchiveDigest> digest;
        std::shared_ptr<const ArchiveExtractor> extractor;
        std::function<void(Task)> runInBackground;
    };

    // Where this program runs; forThisProgram() fills in the real values, tests their own.
    struct Setting {
        std::optional<std::filesystem::path> bundle;  // the running bundle, when started from one
        std::filesystem::path temporaryFolder;        // where the working folder is made
        int pid = 0;                                  // the process the relaunch waits for
        std::string shell = "/bin/sh";                // runs the relaunch
        std::string builtInAddress;                   // the update server, unless the preference says
        std::string publicKey;                        // 32 bytes; empty: installs are refused
        std::int64_t runningBuild = 0;                // only a newer signed build is installed
        // How long the new program has to answer "--version", and to mark its first start.
        std::chrono::milliseconds versionTimeout = std::chrono::seconds(10);
        std::chrono::milliseconds startLimit = std::chrono::seconds(30);

        static Setting forThisProgram();
    };

    // `quit` asks the application to end once the new version is in place.
    UpdateInstaller(AppDefaults& defaults, MainQueue& mainQueue, Backends backends, Setting setting,
                    std::function<void()> quit);
    // An install under way goes on to its end, but reports to nobody (and quits nothing).
    ~UpdateInstaller();
    UpdateInstaller(const UpdateInstaller&) = delete;
    UpdateInstaller& operator=(const UpdateInstaller&) = delete;

    // An install is under way; a second one is not started meanwhile.
    bool isDownloading() const { return downloading_; }
    // Why the last install failed, for people; cleared when the next one starts.
    const std::optional<std::string>& downloadError() const { return downloadError_; }

    // Called after every change of `isDownloading` or `downloadError`.
    int subscribe(std::function<void()> observer);
    void unsubscribe(int token);

    // Whether this program can replace itself: it runs from a bundle this user owns. When it cannot,
    // the banner offers `releasePageAddress` in the browser instead.
    bool canInstallInPlace() const;
    // The update server's own page, where a release can be downloaded by hand; absent when updates
    // are off or the address is refused.
    std::optional<std::string> releasePageAddress() const;

    // Downloads, verifies and installs the newest release, then quits; on failure sets
    // `downloadError` and logs it. Does nothing while an install is under way.
    void downloadAndInstall();
    // This version came back because the release `release` (its version line) installed in its place
    // did not start: sets `downloadError` to say so and logs it.
    void reportFailedStart(const std::string& release);

private:
    struct Job;
    static Status install(const Job& job);
    void finish(const Status& outcome);

    AppDefaults& defaults_;
    const Backends backends_;
    const Setting setting_;
    const std::function<void()> quit_;
    const std::shared_ptr<MainQueueLink> delivery_;
    bool downloading_ = false;
    std::optional<std::string> downloadError_;
    ObserverList<> observers_;
};

}  // namespace kestrine
