#include "core/update/UnpackRules.h"

#include <string>
#include <system_error>
#include <vector>

namespace kestrine {
namespace {

Status refused(const std::string& why) {
    return Status::failure("The update archive was refused: " + why);
}

// Whether `path` lies strictly below `root`; both are canonical.
bool strictlyBelow(const std::filesystem::path& path, const std::filesystem::path& root) {
    const std::filesystem::path relative = path.lexically_relative(root);
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

}  // namespace

Status UnpackRules::entryName(std::string_view name) {
    const std::string quoted = "the entry \"" + std::string(name) + "\"";
    if (name.empty())
        return refused("an entry has no name");
    if (name.front() == '/')
        return refused(quoted + " has an absolute path");
    std::size_t start = 0;
    bool below = false;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part == "..")
            return refused(quoted + " leads out of its folder");
        below = below || (!part.empty() && part != ".");
        start = end + 1;
    }
    // A file there would take the folder's place, a folder's permissions would become the folder's.
    if (!below)
        return refused(quoted + " is the folder itself");
    return Status::success();
}

Status UnpackRules::linkTarget(std::string_view name, std::string_view target) {
    const std::string quoted = "the link \"" + std::string(name) + "\"";
    if (target.empty())
        return refused(quoted + " points nowhere");
    if (target.front() == '/')
        return refused(quoted + " points to an absolute path");
    // Walked part by part from the folder the link sits in. A ".." that leaves the folder is a way out
    // even when the parts after it come back in by the folder's name: that name is wherever the
    // update is unpacked, not anything the archive knows.
    // The link sits in the folder its name's last part is in; empty and "." parts name nothing, so
    // "a/." is "a" itself, which sits in the top folder.
    std::vector<std::string_view> parts;
    const auto split = [&parts](std::string_view path) {
        for (std::size_t start = 0; start <= path.size();) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            const std::string_view part = path.substr(start, end - start);
            start = end + 1;
            if (!part.empty() && part != ".")
                parts.push_back(part);
        }
    };
    split(name);
    if (!parts.empty())
        parts.pop_back();
    split(target);
    std::size_t depth = 0;
    for (const std::string_view part : parts) {
        if (part == "..") {
            if (depth == 0)
                return refused(quoted + " points outside the update");
            --depth;
        } else {
            ++depth;
        }
    }
    if (depth == 0)
        return refused(quoted + " points outside the update");
    return Status::success();
}

Status UnpackRules::tree(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::canonical(root, error);
    if (error)
        return Status::failure("Could not read the unpacked update: " + error.message());
    // Does not follow links: each is looked at as a link.
    fs::recursive_directory_iterator walk(base, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        const fs::path& path = walk->path();
        const std::string name = "\"" + path.lexically_relative(base).generic_string() + "\"";
        const fs::file_status status = walk->symlink_status(error);
        if (error)
            break;
        if (fs::is_directory(status) || fs::is_regular_file(status))
            continue;
        if (!fs::is_symlink(status))
            return refused(name + " is not a file, folder or link");
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            break;
        if (target.is_absolute())
            return refused("the link " + name + " points to an absolute path");
        // Follows every link on the way, as opening the path would; what does not exist yet is
        // taken as written.
        const fs::path resolved = fs::weakly_canonical(path.parent_path() / target, error);
        if (error)
            return refused("the link " + name + " cannot be followed (" + error.message() + ")");
        if (!strictlyBelow(resolved, base))
            return refused("the link " + name + " points outside the update");
    }
    if (error)
        return Status::failure("Could not read the unpacked update: " + error.message());
    return Status::success();
}

}  // namespace kestrine
