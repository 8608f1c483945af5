#include "core/util/HookToken.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "core/util/AtomicFile.h"
#include "core/util/Paths.h"

namespace kestrine {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t tokenBytes = 32;

bool isWellFormed(const std::string& token) {
    return token.size() == tokenBytes * 2 && std::all_of(token.begin(), token.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c));
           });
}

bool randomHex(std::string* out) {
    std::array<unsigned char, tokenBytes> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += static_cast<std::size_t>(n);
    }
    static const char digits[] = "0123456789abcdef";
    out->clear();
    for (unsigned char b : bytes) {
        out->push_back(digits[b >> 4]);
        out->push_back(digits[b & 0x0F]);
    }
    return true;
}

// The token in a file's bytes, when they hold a well-formed one.
std::optional<std::string> wellFormedIn(const std::optional<std::string>& content) {
    if (!content)
        return std::nullopt;
    std::string trimmed = *content;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back())))
        trimmed.pop_back();
    if (!isWellFormed(trimmed))
        return std::nullopt;
    return trimmed;
}

}  // namespace

fs::path HookToken::path() {
    return Paths::configDir() / "hook-token";
}

std::optional<std::string> HookToken::load() {
    return wellFormedIn(AtomicFile::read(path()));
}

Status HookToken::loadOrCreate(std::string* token) {
    const fs::path file = path();
    Status readError = Status::success();
    const std::optional<std::string> content = AtomicFile::read(file, &readError);
    if (!content && !readError.ok())
        return readError;
    if (auto existing = wellFormedIn(content)) {
        // A copy restored from a backup may have lost its private mode.
        ::chmod(file.c_str(), 0600);
        *token = std::move(*existing);
        return Status::success();
    }
    // A missing token file is created and a damaged one replaced; the installer then shows the hooks
    // as needing a repair.

    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec)
        return Status::failure("Could not create " + file.parent_path().string() + ": " + ec.message());
    ::chmod(file.parent_path().c_str(), 0700);

    std::string fresh;
    if (!randomHex(&fresh))
        return Status::failure(std::string("Could not create a token: ") + std::strerror(errno));
    const bool existed = fs::exists(fs::symlink_status(file, ec));
    if (existed) {
        if (Status written = AtomicFile::write(file, fresh + "\n"); !written)
            return written;
        ::chmod(file.c_str(), 0600);
        *token = fresh;
        return Status::success();
    }
    // First creation: publish the complete file with link(), which fails when another process (the app
    // and the command line may start together) got there first; then its token wins.
    std::string temporary = (file.parent_path() / ".hook-token.XXXXXX").string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return Status::failure("Could not write " + file.string() + ": " + std::strerror(errno));
    const std::string line = fresh + "\n";
    const bool written = ::fchmod(fd, 0600) == 0 &&
                         ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                         ::fsync(fd) == 0;
    ::close(fd);
    const int linkResult = written ? ::link(temporary.c_str(), file.c_str()) : -1;
    const int linkError = errno;
    ::unlink(temporary.c_str());
    if (linkResult == 0) {
        *token = fresh;
        return Status::success();
    }
    if (written && linkError == EEXIST)
        return loadOrCreate(token);
    return Status::failure("Could not write " + file.string() + ": " + std::strerror(linkError));
}

}  // namespace kestrine
