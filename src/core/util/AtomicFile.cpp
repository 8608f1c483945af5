/*
 * Reads whole files, and replaces them by way of a temporary file that is renamed over the target.
 * A write first settles which path to replace and which mode to give it, then fills, flushes and
 * closes the temporary file before the rename. Each failure up to and including the rename removes
 * the temporary file, so the target changes in one step or not at all.
 */
#include "core/util/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/util/RegularFile.h"

namespace kestrine {
namespace fs = std::filesystem;
namespace {

std::string describe(const std::string& what, const fs::path& path, int error) {
    return what + " " + path.string() + ": " + std::strerror(error);
}

bool writeAll(int fd, std::string_view content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            // A signal arrived before any byte was written, so the same range is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take only part: if 4 of 10 bytes go out, the next round starts at byte 4
        // with 6 left.
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

std::optional<std::string> AtomicFile::read(const fs::path& path, Status* error) {
    const RegularFile file(path);
    if (!file.isOpen()) {
        // A missing file leaves `error` untouched, so a caller that starts it at success can tell
        // absence from failure.
        if (!file.isMissing() && error)
            *error = Status::failure("Could not read " + path.string() + ": " + file.failure());
        return std::nullopt;
    }
    std::string content;
    if (!file.readRest(content)) {
        if (error)
            *error = Status::failure(describe("Could not read", path, errno));
        return std::nullopt;
    }
    return content;
}

fs::path AtomicFile::resolveLinks(const fs::path& path) {
    fs::path current = path;
    // A bounded walk, so that a loop of links ends in an error at rename time instead of spinning.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec)))
            return current;
        fs::path target = fs::read_symlink(current, ec);
        if (ec)
            return current;
        // A relative target counts from the link's own folder: /a/b/link pointing to ../c becomes
        // /a/b/../c.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

Status AtomicFile::write(const fs::path& path, std::string_view content) {
    return write(path, content, Options{});
}

Status AtomicFile::write(const fs::path& path, std::string_view content, Options options) {
    const fs::path target = options.links == Links::follow ? resolveLinks(path) : path;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();

    mode_t mode = options.mode;
    struct stat existing {};
    // lstat does not follow a link, so with Links::replace a link is not a regular file and
    // `options.mode` applies. The mask drops the file type bits: 0100644 becomes 0644.
    if (options.keepMode && ::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        mode = existing.st_mode & 07777;

    // It must lie in the target's folder, because rename cannot cross file systems. mkstemp fills
    // in the X's in place.
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return Status::failure(describe("Could not write", target, errno));

    // The error number comes in by value, since close and unlink may overwrite errno before the
    // message is built.
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return Status::failure(describe("Could not write", target, error));
    };
    if (!writeAll(fd, content))
        return fail(errno);
    if (::fchmod(fd, mode) != 0)
        return fail(errno);
    // Flushed before the rename, or a crash could leave the new name on a file whose content never
    // reached the disk.
    if (::fsync(fd) != 0)
        return fail(errno);
    // `fail` is not used from here on: it would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Status::failure(describe("Could not write", target, error));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Status::failure(describe("Could not write", target, error));
    }
    // Make the rename itself durable.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    // A folder that cannot be opened or flushed does not fail the write, as the new content is
    // already in place.
    return Status::success();
}

}  // namespace kestrine
