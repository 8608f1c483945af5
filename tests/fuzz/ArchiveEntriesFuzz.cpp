// The entries of an update archive: their names, kinds, permissions and link targets, as whoever
// packed the archive chose them. The input describes the entries, one a line:
//     <kind><octal permissions> <name>[<tab><link target or file bytes>]
// with kind f (file), d (folder), l (symbolic link), c, b (devices), p (pipe) or s (socket). The target
// packs them into a zip by hand, so that a name or a kind no packing library would write (a device,
// a backslash, a set-user-ID file) reaches the unpacking as it would from a crafted archive.
// Checked promises:
//   - every name the rules accept stays strictly below the folder when walked part by part (a file
//     named "." would take the folder's place), and every link target they accept stays strictly
//     below it, whatever the folder is called;
//   - the folder stays a folder with the permissions it was made with;
//   - unpacking into a scratch folder, whether it succeeds or not, changes nothing beside that
//     folder: its parent and grandparent keep exactly their entries, and a file beside it keeps its
//     bytes;
//   - an archive with a device or socket entry is never unpacked whole, and no device, socket or
//     pipe ever lands (the zip reader reads a pipe's entry as an empty file);
//   - what lands is only folders, files and links, none set-user-ID or set-group-ID, and once the
//     finished tree passes its check, every link leads strictly below the folder when followed.
// Slower than the pure parsers (a few thousand runs a second): each run writes the archive's entries
// to a folder in memory and walks it, since what lands on disk is the promise.
#include <sys/stat.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/update/UnpackRules.h"
#include "net/LibarchiveExtractor.h"

using namespace kestrine;
namespace fs = std::filesystem;

namespace {

struct Entry {
    char kind = 'f';
    unsigned mode = 0644;
    std::string name;
    std::string data;  // a file's bytes, a link's target
};

std::vector<Entry> entriesOf(const std::string& input) {
    std::vector<Entry> entries;
    std::size_t start = 0;
    while (start < input.size() && entries.size() < 64) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        const std::string line = input.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        Entry e;
        e.kind = line[0];
        std::size_t at = 1;
        e.mode = 0;
        while (at < line.size() && line[at] >= '0' && line[at] <= '7' && at < 6)
            e.mode = e.mode * 8 + static_cast<unsigned>(line[at++] - '0');
        if (at < line.size() && line[at] == ' ')
            ++at;
        const std::size_t tab = line.find('\t', at);
        e.name = line.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
        if (tab != std::string::npos)
            e.data = line.substr(tab + 1);
        entries.push_back(std::move(e));
    }
    return entries;
}

unsigned typeBits(char kind) {
    switch (kind) {
        case 'd':
            return S_IFDIR;
        case 'l':
            return S_IFLNK;
        case 'c':
            return S_IFCHR;
        case 'b':
            return S_IFBLK;
        case 'p':
            return S_IFIFO;
        case 's':
            return S_IFSOCK;
        default:
            return S_IFREG;
    }
}

// libarchive's zip reader takes a pipe's entry for an empty file, which is harmless; devices and
// sockets come through as what they are and must be refused.
bool special(char kind) {
    return kind == 'c' || kind == 'b' || kind == 's';
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// A stored (uncompressed) zip made on Unix, whose entries carry their kind and permissions in the
// high half of the external attributes, as Info-ZIP writes them.
std::string zipOf(const std::vector<Entry>& entries) {
    std::string local;
    std::string central;
    for (const Entry& e : entries) {
        const std::string data = e.kind == 'd' ? std::string() : e.data;
        const std::uint32_t crc = crc32(data);
        const std::uint32_t offset = static_cast<std::uint32_t>(local.size());
        put32(local, 0x04034b50);
        put16(local, 20);
        put16(local, 0);     // flags
        put16(local, 0);     // stored
        put16(local, 0);     // time
        put16(local, 0x21);  // date: 1980-01-01
        put32(local, crc);
        put32(local, static_cast<std::uint32_t>(data.size()));
        put32(local, static_cast<std::uint32_t>(data.size()));
        put16(local, static_cast<unsigned>(e.name.size()));
        put16(local, 0);
        local += e.name;
        local += data;

        put32(central, 0x02014b50);
        put16(central, (3u << 8) | 20u);  // made on Unix
        put16(central, 20);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, static_cast<std::uint32_t>(data.size()));
        put32(central, static_cast<std::uint32_t>(data.size()));
        put16(central, static_cast<unsigned>(e.name.size()));
        put16(central, 0);  // extra
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, (typeBits(e.kind) | (e.mode & 07777)) << 16);
        put32(central, offset);
        central += e.name;
    }
    std::string zip = local + central;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, static_cast<unsigned>(entries.size()));
    put16(zip, static_cast<unsigned>(entries.size()));
    put32(zip, static_cast<std::uint32_t>(central.size()));
    put32(zip, static_cast<std::uint32_t>(local.size()));
    put16(zip, 0);
    return zip;
}

// The parts of `path` walked from the folder: false when a ".." would leave it.
bool staysIn(const std::vector<std::string_view>& parts, std::size_t* depth) {
    for (const std::string_view part : parts) {
        if (part == "..") {
            if (*depth == 0)
                return false;
            --*depth;
        } else if (!part.empty() && part != ".") {
            ++*depth;
        }
    }
    return true;
}

std::vector<std::string_view> split(std::string_view path) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

void checkRules(const Entry& e) {
    if (UnpackRules::entryName(e.name).ok()) {
        std::size_t depth = 0;
        fuzz::require(!e.name.empty() && e.name.front() != '/' && staysIn(split(e.name), &depth) && depth > 0,
                      "an accepted name stays strictly below the folder");
    }
    if (e.kind == 'l' && UnpackRules::entryName(e.name).ok() &&
        UnpackRules::linkTarget(e.name, e.data).ok()) {
        // The folder the link sits in: every part of its name but the last.
        std::vector<std::string_view> folder = split(e.name);
        while (!folder.empty() && (folder.back().empty() || folder.back() == "."))
            folder.pop_back();
        if (!folder.empty())
            folder.pop_back();
        std::size_t depth = 0;
        fuzz::require(!e.data.empty() && e.data.front() != '/' && staysIn(folder, &depth) &&
                          staysIn(split(e.data), &depth) && depth > 0,
                      "an accepted link target stays strictly below the folder");
    }
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<Entry> entries = entriesOf(fuzz::text(data, size));
    bool anySpecial = false;
    for (const Entry& e : entries) {
        checkRules(e);
        // A name ending in a slash (or a backslash, which the zip reader turns into one) is read as
        // a folder whatever its kind says; the reader's name ends at its first NUL.
        const std::string read = e.name.substr(0, e.name.find('\0'));
        const bool folderName = !read.empty() && (read.back() == '/' || read.back() == '\\');
        anySpecial = anySpecial || (special(e.kind) && !folderName);
    }

    // scratch/run/update is where the archive goes; scratch/run/beside must stay as it is.
    static const fs::path run = fuzz::scratchFolder() / "run";
    static const fs::path into = run / "update";
    static const fs::path beside = run / "beside";
    static const std::set<std::string> scratchNames = [] {
        fs::create_directories(run);
        fuzz::writeFile(beside, "untouched");
        return namesIn(fuzz::scratchFolder());
    }();
    fs::remove_all(into);
    fs::create_directory(into);

    static const LibarchiveExtractor extractor;
    const bool unpacked = extractor.extract(zipOf(entries), into).ok();
    const bool sound = UnpackRules::tree(into).ok();

    fuzz::require(namesIn(run) == std::set<std::string>{"beside", "update"} &&
                      namesIn(fuzz::scratchFolder()) == scratchNames,
                  "nothing lands beside the folder");
    fuzz::require(fs::is_regular_file(fs::symlink_status(beside)) && fuzz::readFile(beside) == "untouched",
                  "the file beside the folder keeps its bytes");
    static const fs::perms made = fs::status(run).permissions();
    fuzz::require(
        fs::is_directory(fs::symlink_status(into)) && fs::symlink_status(into).permissions() == made,
        "the folder stays a folder with its own permissions");
    fuzz::require(!(unpacked && anySpecial), "an archive with a device or socket is refused");

    const fs::path base = fs::canonical(into);
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(into, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::file_status status = it->symlink_status();
        fuzz::require(fs::is_regular_file(status) || fs::is_directory(status) || fs::is_symlink(status),
                      "only folders, files and links land");
        fuzz::require((status.permissions() & (fs::perms::set_uid | fs::perms::set_gid)) == fs::perms::none,
                      "nothing lands set-user-ID or set-group-ID");
        if (unpacked && sound && fs::is_symlink(status)) {
            std::error_code unresolved;
            const fs::path resolved = fs::weakly_canonical(it->path(), unresolved);
            const fs::path relative = resolved.lexically_relative(base);
            fuzz::require(!unresolved && !relative.empty() && relative != "." && *relative.begin() != "..",
                          "a link of a sound tree leads strictly below the folder");
        }
    }
    fuzz::require(!error, "the unpacked folder can be walked");
    return 0;
}
