#include "core/util/BundledResources.h"

namespace kestrine {

BundledResources::BundledResources(const std::filesystem::path& executable) {
    const auto programFolder = executable.parent_path();
    const auto installed = programFolder.parent_path() / "share" / "kestrine";
    std::error_code error;
    folder_ = std::filesystem::is_directory(installed, error) ? installed : programFolder;
}

BundledResources BundledResources::forRunningProgram() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // A program name without a folder leaves the working folder to search.
    return BundledResources(error ? std::filesystem::path("kestrine") : executable);
}

}  // namespace kestrine
