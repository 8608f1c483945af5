#include "net/LibarchiveExtractor.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>
#include <system_error>

#include "core/update/UnpackRules.h"

namespace kestrine {
namespace {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

constexpr int writeFlags = ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                           ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME;

Status damaged() {
    return Status::failure(ArchiveExtractor::unzipFailed);
}

// Only what a bundle is made of: files, folders and symbolic links (checked further once all is on
// disk). A hard link could name any file of ours, a device any device.
Status allowedKind(archive_entry* entry, const std::string& name) {
    const mode_t kind = archive_entry_filetype(entry);
    if (archive_entry_hardlink(entry) || (kind != AE_IFREG && kind != AE_IFDIR && kind != AE_IFLNK))
        return Status::failure("The update archive was refused: the entry \"" + name +
                               "\" is not a file, folder or link");
    return Status::success();
}

Status copyData(archive* reader, archive* writer) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int read = archive_read_data_block(reader, &block, &size, &offset);
        if (read == ARCHIVE_EOF)
            return Status::success();
        // A warning here is a checksum that does not match: the data is not what was packed.
        if (read != ARCHIVE_OK || archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
            return damaged();
    }
}

}  // namespace

Status LibarchiveExtractor::extract(std::string_view bytes, const std::filesystem::path& into) const {
    // The writer refuses to pass through any link on the way, the folder's own path included.
    std::error_code error;
    const std::filesystem::path root = std::filesystem::canonical(into, error);
    if (error)
        return Status::failure("Could not unpack the update into " + into.string() + ": " + error.message());

    Reader reader(archive_read_new(), archive_read_free);
    Writer writer(archive_write_disk_new(), archive_write_free);
    if (!reader || !writer)
        return damaged();
    archive_read_support_format_zip(reader.get());
    archive_write_disk_set_options(writer.get(), writeFlags);
    if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        return damaged();

    for (;;) {
        archive_entry* entry = nullptr;
        const int next = archive_read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF)
            break;
        if (next < ARCHIVE_WARN)
            return damaged();
        const char* pathname = archive_entry_pathname(entry);
        if (!pathname)
            return damaged();
        const std::string name = pathname;
        if (Status named = UnpackRules::entryName(name); !named)
            return named;
        if (Status kind = allowedKind(entry, name); !kind)
            return kind;
        if (archive_entry_filetype(entry) == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (Status link = UnpackRules::linkTarget(name, target ? target : ""); !link)
                return link;
        }
        // libarchive restores these bits whenever the owner the archive names is the user unpacking
        // it, and a zip names whatever owner its maker likes; nothing of a bundle needs them.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & ~static_cast<mode_t>(S_ISUID | S_ISGID));
        archive_entry_set_pathname(entry, (root / name).c_str());
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
            return damaged();
        // A zip may not tell a file's size before its data, so every entry is read to its end.
        if (Status copied = copyData(reader.get(), writer.get()); !copied)
            return copied;
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            return damaged();
    }
    // Sets the permissions and times of folders, which wait until their contents are written.
    if (archive_write_close(writer.get()) < ARCHIVE_WARN)
        return damaged();
    return Status::success();
}

}  // namespace kestrine
