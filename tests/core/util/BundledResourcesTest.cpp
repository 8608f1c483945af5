#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/util/BundledResources.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;

// Which folder a program at `binary` (inside a temporary root) reads its changelog and sounds from,
// given the folders that exist around it.
struct Layout {
    const char* name;
    std::vector<const char*> folders;
    const char* binary;
    const char* expected;
    const char* file = nullptr;  // a plain file made where a folder might be looked for
};

class BundledResourcesLayout : public testing::TestWithParam<Layout> {};

TEST_P(BundledResourcesLayout, PicksTheFolderOfItsOwnTree) {
    test::TempHome home;
    const fs::path root = home.path() / "root";
    for (const char* folder : GetParam().folders)
        fs::create_directories(root / folder);
    if (GetParam().file)
        home.write(std::string("root/") + GetParam().file, "");

    const BundledResources resources(root / GetParam().binary);
    EXPECT_EQ(resources.folder(), root / GetParam().expected);
    EXPECT_EQ(resources.changelogFile(), root / GetParam().expected / "changelog.json");
    EXPECT_EQ(resources.soundsFolder(), root / GetParam().expected / "sounds");
}

INSTANTIATE_TEST_SUITE_P(
    Trees, BundledResourcesLayout,
    testing::Values(
        Layout{"Package", {"usr/bin", "usr/share/kestrine"}, "usr/bin/kestrine", "usr/share/kestrine"},
        Layout{"UnpackedArchive",
               {"Kestrine.app/bin", "Kestrine.app/share/kestrine"},
               "Kestrine.app/bin/kestrine",
               "Kestrine.app/share/kestrine"},
        // The build tree keeps the files beside the binary, and has no share folder above it.
        Layout{"BuildTree", {"build/src/app/sounds"}, "build/src/app/kestrine", "build/src/app"},
        // Another program's data folder is not ours.
        Layout{"OtherProgramsShare", {"usr/bin", "usr/share/other"}, "usr/bin/kestrine", "usr/bin"},
        // A file where the folder would be is not an installed tree.
        Layout{"DataIsAFile", {"opt/bin"}, "opt/bin/kestrine", "opt/bin", "opt/share/kestrine"}),
    [](const testing::TestParamInfo<Layout>& info) { return info.param.name; });

TEST(BundledResources, TheRunningProgramIsFoundThroughTheKernel) {
    // This test program lives in the build tree, so its resources are looked for beside it.
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    ASSERT_FALSE(error);
    EXPECT_EQ(BundledResources::forRunningProgram().folder(), self.parent_path());
}

}  // namespace
}  // namespace kestrine
