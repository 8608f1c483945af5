#pragma once

#include <filesystem>

namespace kestrine {

// Where the files Kestrine ships beside its program (the changelog, the sounds) are found at run time.
// One rule for every layout, decided from the program's own location so that a copy moved elsewhere
// (an unpacked archive, a package under /usr) finds its own files:
//   <folder of the binary>/../share/kestrine  when it exists: an installed tree (bin/ and share/)
//   <folder of the binary>                     otherwise: the build tree, where the build copies them
class BundledResources {
public:
    explicit BundledResources(const std::filesystem::path& executable);
    // For the running program, as the kernel names it; without /proc, relative to the working folder.
    static BundledResources forRunningProgram();

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path changelogFile() const { return folder_ / "changelog.json"; }
    std::filesystem::path soundsFolder() const { return folder_ / "sounds"; }

private:
    std::filesystem::path folder_;
};

}  // namespace kestrine
