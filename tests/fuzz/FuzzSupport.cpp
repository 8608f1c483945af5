#include "FuzzSupport.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace kestrine::fuzz {
namespace fs = std::filesystem;

namespace {

fs::path madeFolder;

// A run that ends normally takes its scratch folder with it; one that stops on a finding leaves it
// for a look.
void removeScratchFolder() {
    std::error_code ignored;
    fs::remove_all(madeFolder, ignored);
}

}  // namespace

fs::path scratchFolder() {
    static const fs::path folder = [] {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "kestrine-fuzz-XXXXXX").string();
        require(::mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
        madeFolder = pattern;
        std::atexit(removeScratchFolder);
        return fs::path(pattern);
    }();
    return folder;
}

void writeFile(const fs::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    require(static_cast<bool>(out), "the scratch file can be written");
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace kestrine::fuzz
