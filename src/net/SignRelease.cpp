// kestrine-sign-release: the publisher's side of the update signature, run by scripts/sign-release.
//   kestrine-sign-release new-key DIR        makes DIR/kestrine-update.key (private, 0600) and .pub
//   kestrine-sign-release sign KEY ARCHIVE FEED
//       adds to the newest release of the feed FEED (changelog.json) the manifest that names ARCHIVE by
//       its SHA-256, with the manifest's Ed25519 signature; writes ARCHIVE.sig, the archive's own
//       detached signature, for programs from before the manifest
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "core/update/Changelog.h"
#include "core/update/ReleaseManifest.h"
#include "core/update/UpdateInstaller.h"
#include "core/util/BoundedJson.h"

namespace {

// newKey() puts both names in the folder it is given; sign() takes the path of the key file from
// the command line instead.
constexpr const char* keyName = "kestrine-update.key";
constexpr const char* publicName = "kestrine-update.pub";

// Gives back 1, so that a caller can write `return fail(...)` and have it become the exit status
// through main().
int fail(const std::string& message) {
    std::cerr << "sign-release: " << message << "\n";
    return 1;
}

// Lower-case hex, two digits a byte. sodium_bin2hex also writes a closing zero, so the buffer has
// one character more, which is dropped again: 32 bytes need 65 characters and give a text of 64.
std::string hex(const unsigned char* bytes, std::size_t size) {
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

// The whole file as raw bytes, held in memory. A file that cannot be opened gives nullopt, while
// an empty one gives an empty string, so callers must test the optional and not the text.
std::optional<std::string> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates `path` with exactly `mode`, never replacing a file that is there.
bool writeNew(const std::string& path, const std::string& content, mode_t mode) {
    // O_EXCL makes the call fail when the name is taken, even by a symbolic link. replaceFile()
    // must therefore clear its temporary name first.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd < 0)
        return false;
    // The umask may have taken bits from the mode given to open(): under 077 a file asked for as
    // 0644 starts as 0600. fchmod sets the exact mode before any content goes in. A short write
    // counts as a failure, and fsync comes before success is reported.
    const bool written =
        ::fchmod(fd, mode) == 0 &&
        ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
        ::fsync(fd) == 0;
    // close() stands first so that the descriptor is released even when writing failed; its own
    // error makes the result false too.
    return ::close(fd) == 0 && written;
}

// Makes the pair, stores the private half first and prints the public half only once both files
// are written. sodium_init() must have run before, which main() sees to.
int newKey(const std::string& folder) {
    // A folder that is already there is accepted and keeps its own permissions; 0700 applies only
    // to one made here.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("cannot make " + folder + ": " + std::strerror(errno));
    const std::string keyPath = folder + "/" + keyName;
    const std::string publicPath = folder + "/" + publicName;
    // Either file alone is enough to stop, so a new half is not put beside an old one.
    if (::access(keyPath.c_str(), F_OK) == 0 || ::access(publicPath.c_str(), F_OK) == 0)
        return fail(folder + " already holds a key; a new one would orphan every release signed with it");
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    const std::string publicHex = hex(publicKey, sizeof publicKey);
    // 64 key bytes become 128 digits and a line feed. sign() tells its decoder to skip that line
    // feed.
    std::string secretHex = hex(secretKey, sizeof secretKey) + "\n";
    sodium_memzero(secretKey, sizeof secretKey);
    // Mode 0600 is also what sign() asks for: it refuses a key file with any permission for group
    // or others.
    const bool kept = writeNew(keyPath, secretHex, 0600);
    // Wiped before the result is looked at, so the failing path clears the text as well.
    sodium_memzero(secretHex.data(), secretHex.size());
    if (!kept)
        return fail("cannot write " + keyPath + ": " + std::strerror(errno));
    if (!writeNew(publicPath, publicHex + "\n", 0644))
        return fail("cannot write " + publicPath + ": " + std::strerror(errno));
    std::cout << "Private key: " << keyPath << " (keep it out of every repository, and back it up)\n"
              << "Public key:  " << publicHex << "\n"
              << "Build with:  -DKESTRINE_UPDATE_PUBLIC_KEY=" << publicHex << "\n";
    return 0;
}

// Writes `content` to `path` through a temporary file beside it, so that a failure leaves no half file.
bool replaceFile(const std::string& path, const std::string& content, mode_t mode) {
    // The temporary file is in the same folder, so rename() stays within one file system and swaps
    // the new content in as one step. One left by an earlier run is removed first, because
    // writeNew() refuses a name that exists.
    const std::string temporary = path + ".part";
    ::unlink(temporary.c_str());
    return writeNew(temporary, content, mode) && ::rename(temporary.c_str(), path.c_str()) == 0;
}

// Raw bytes for the .sig file: 64 for an Ed25519 signature. The feed is JSON text and gets its
// signature as 128 hex digits instead.
std::string bytesOf(const unsigned char* bytes, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

// The feed's newest release gets the manifest of `archivePath` and its signature; the program
// installs nothing else. The archive's own detached signature (ARCHIVE.sig) is written as well, for
// programs from before the manifest, which check only that.
int sign(const std::string& keyPath, const std::string& archivePath, const std::string& feedPath) {
    // Order matters from here on: the inputs are checked first, then the secret key is read, used
    // and wiped, then the signatures are verified, and only after that is anything written.
    struct stat info {};
    if (::stat(keyPath.c_str(), &info) != 0)
        return fail("cannot read " + keyPath + ": " + std::strerror(errno));
    // The mask keeps the bits of group and others: 0640 leaves 040 and is refused, 0600 leaves 0
    // and passes.
    if ((info.st_mode & 077) != 0)
        return fail(keyPath + " can be read by others; make it private first (chmod 600)");
    // Only the last part of the path counts, so the archive may lie in any folder. This same name
    // goes into the manifest.
    const std::string archiveName = std::filesystem::path(archivePath).filename().string();
    if (archiveName != kestrine::UpdateInstaller::archiveName)
        return fail("the program downloads \"" + std::string(kestrine::UpdateInstaller::archiveName) +
                    "\"; name the archive so (not \"" + archiveName + "\")");
    const auto archive = readAll(archivePath);
    if (!archive)
        return fail("cannot read " + archivePath);
    const auto feedText = readAll(feedPath);
    if (!feedText)
        return fail("cannot read " + feedPath);
    // The whole feed must read as the program reads it before anything in it is signed.
    std::string why;
    const auto releases = kestrine::Changelog::decode(*feedText, &why);
    if (!releases)
        return fail(feedPath + " is not a changelog the program can read: " + why);
    // A feed can decode well and still be empty; front() below needs at least one release.
    if (releases->empty())
        return fail(feedPath + " offers no release");
    // Parsed a second time as plain JSON, since the changes are made in this tree and it is what
    // gets written back.
    auto feed = kestrine::BoundedJson::parse(*feedText);

    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(archive->data()), archive->size());
    // Version and build come from the feed, the digest from the archive just read, so the
    // signature ties the three together with the file name.
    const kestrine::ReleaseManifest manifest{releases->front().version, releases->front().build, archiveName,
                                             hex(digest, sizeof digest)};
    const std::string manifestText = manifest.encode();
    // The text is read back and must give an equal manifest, so values that do not survive
    // encoding are caught before they are signed.
    if (kestrine::ReleaseManifest::decode(manifestText, &why) != manifest)
        return fail("the newest release of " + feedPath + " cannot be described by a manifest: " + why);

    // Read only now, so that a bad archive or feed ends the run before the secret is in memory.
    auto keyText = readAll(keyPath);
    if (!keyText)
        return fail("cannot read " + keyPath);
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    std::size_t length = 0;
    // Exactly 64 bytes must come out. 126 digits give 63 and fail the length test; more than 128
    // do not fit the buffer, and a character that is neither a digit nor a line feed makes
    // decoding fail.
    const bool decoded = sodium_hex2bin(secretKey, sizeof secretKey, keyText->data(), keyText->size(), "\n",
                                        &length, nullptr) == 0 &&
                         length == sizeof secretKey;
    sodium_memzero(keyText->data(), keyText->size());
    if (!decoded)
        return fail(keyPath + " is not a key made by sign-release --new-key");
    unsigned char manifestSignature[crypto_sign_BYTES];
    unsigned char archiveSignature[crypto_sign_BYTES];
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    // The signature covers these exact bytes. The same string goes into the feed, so it must not
    // be formatted again or encoded anew in between.
    crypto_sign_detached(manifestSignature, nullptr,
                         reinterpret_cast<const unsigned char*>(manifestText.data()), manifestText.size(),
                         secretKey);
    crypto_sign_detached(archiveSignature, nullptr, reinterpret_cast<const unsigned char*>(archive->data()),
                         archive->size(), secretKey);
    // An Ed25519 secret key in libsodium carries its public key in the second half, which is
    // copied out here. If the two halves do not belong together, the verification below fails.
    crypto_sign_ed25519_sk_to_pk(publicKey, secretKey);
    // Neither the verification nor the writing needs the secret, so it is gone before both.
    sodium_memzero(secretKey, sizeof secretKey);
    // What the program will do with them, before anyone downloads them.
    if (crypto_sign_verify_detached(manifestSignature,
                                    reinterpret_cast<const unsigned char*>(manifestText.data()),
                                    manifestText.size(), publicKey) != 0 ||
        crypto_sign_verify_detached(archiveSignature, reinterpret_cast<const unsigned char*>(archive->data()),
                                    archive->size(), publicKey) != 0)
        return fail("the signature does not verify; the key file is damaged");

    (*feed)[0]["manifest"] = manifestText;
    (*feed)[0]["manifestSignature"] = hex(manifestSignature, sizeof manifestSignature);
    // The .sig file goes first and the feed last: when the .sig cannot be written, the feed still
    // has its old content.
    const std::string signaturePath = archivePath + ".sig";
    if (!replaceFile(signaturePath, bytesOf(archiveSignature, sizeof archiveSignature), 0644))
        return fail("cannot write " + signaturePath + ": " + std::strerror(errno));
    if (!replaceFile(feedPath, feed->dump(2) + "\n", 0644))
        return fail("cannot write " + feedPath + ": " + std::strerror(errno));
    std::cout << "Signed " << manifest.version << " (build " << manifest.build << "), " << archivePath
              << " -> the manifest in " << feedPath << " and " << signaturePath << "\n"
              << "Public key: " << hex(publicKey, sizeof publicKey) << "\n";
    return 0;
}

}  // namespace

// The exit status is 0 when done, 1 when a command failed and 2 when the command line was not
// understood.
int main(int argc, char* argv[]) {
    // Has to come before any other libsodium call. A negative result alone is a failure; 1 means
    // it was already initialised.
    if (sodium_init() < 0)
        return fail("libsodium cannot start");
    const std::string command = argc > 1 ? argv[1] : "";
    // argc counts the program's name too: new-key with DIR makes 3, sign with its three paths
    // makes 5. Any other count ends at the usage text.
    if (command == "new-key" && argc == 3)
        return newKey(argv[2]);
    if (command == "sign" && argc == 5)
        return sign(argv[2], argv[3], argv[4]);
    std::cerr << "usage: kestrine-sign-release new-key DIR\n"
                 "       kestrine-sign-release sign KEY ARCHIVE FEED\n";
    return 2;
}
