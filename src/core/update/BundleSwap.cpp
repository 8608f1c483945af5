#include "core/update/BundleSwap.h"

#include <system_error>

#include "core/util/Uuid.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;

// Moves `from` to `to`, which lies in the same folder as the installed bundle. Across file systems
// the tree is copied (links as links, with their permissions) and the original removed.
std::error_code moveBeside(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (error != std::errc::cross_device_link)
        return error;
    error.clear();
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (!error) {
        std::error_code ignored;
        fs::remove_all(from, ignored);
    }
    return error;
}

void discard(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

}  // namespace

Status BundleSwap::replace(const fs::path& replacement, const fs::path& installed,
                           const std::function<Status(const fs::path& staged)>& check,
                           const std::function<Status(const fs::path& previous)>& whenInPlace) {
    // Hidden names beside the bundle, unique to this install.
    const std::string tag = "." + installed.filename().string() + "-" + Uuid::random();
    const fs::path incoming = installed.parent_path() / (tag + ".new");
    const fs::path previous = installed.parent_path() / (tag + ".old");

    if (const std::error_code error = moveBeside(replacement, incoming)) {
        discard(incoming);
        return Status::failure("Could not copy the update beside the installed Kestrine: " + error.message());
    }
    if (Status ready = check(incoming); !ready) {
        discard(incoming);
        return ready;
    }
    std::error_code error;
    fs::rename(installed, previous, error);
    if (error) {
        discard(incoming);
        return Status::failure("Could not move the installed Kestrine aside: " + error.message());
    }
    // From here on the installed bundle sits at `previous` and must go back on every failure.
    const auto restore = [&](Status failure) {
        std::error_code restoreError;
        fs::rename(previous, installed, restoreError);
        if (restoreError) {
            return Status::failure(failure.message() + "; the installed Kestrine is left at " +
                                   previous.string() + " (" + restoreError.message() + ")");
        }
        discard(incoming);
        return failure;
    };
    fs::rename(incoming, installed, error);
    if (error)
        return restore(Status::failure("Could not move the update into place: " + error.message()));
    if (Status started = whenInPlace(previous); !started) {
        fs::rename(installed, incoming, error);
        if (error) {
            return Status::failure(started.message() + "; the update stays installed (" + error.message() +
                                   ")");
        }
        return restore(std::move(started));
    }
    return Status::success();
}

}  // namespace kestrine
