// Claude Code's settings files of any content, edited by every installer. A file we cannot read as a
// JSON object is refused and left byte for byte; any other is edited, and reads back as edited.
#include <cstdint>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "core/setup/AutoModeInstaller.h"
#include "core/setup/ClaudeSettingsFile.h"
#include "core/setup/HookInstaller.h"
#include "core/setup/StatuslineInstaller.h"

using namespace kestrine;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fs::path home = fuzz::scratchFolder();
    fs::create_directories(home / ".claude");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home / ".state").c_str(), 1);
    return 0;
}

namespace {

// Puts `content` in place, runs `change` then `undo`, and checks what they did to the file.
void editAndUndo(const ClaudeSettingsFile& file, const std::string& content,
                 const std::function<Status()>& change, const std::function<bool()>& applied,
                 const std::function<Status()>& undo) {
    fuzz::writeFile(file.path(), content);
    std::optional<nlohmann::json> before;
    const bool readable = file.read(&before).ok();

    const Status changed = change();
    if (!readable) {
        fuzz::require(!changed.ok(), "a file that cannot be read is refused");
        fuzz::require(fuzz::readFile(file.path()) == content, "a refused file is left as it was");
        fuzz::require(!applied(), "a refused file reads as not set up");
        return;
    }
    fuzz::require(changed.ok(), "a readable file is edited");
    fuzz::require(applied(), "an edited file reads as set up");
    std::optional<nlohmann::json> after;
    fuzz::require(file.read(&after).ok() && after.has_value(), "an edited file reads back");
    fuzz::require(undo().ok(), "the edit can be undone");
    fuzz::require(!applied(), "an undone edit reads as not set up");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content = fuzz::text(data, size);
    // The hooks go to the port the preferences name, as `kestrine hooks install` does.
    editAndUndo(
        ClaudeSettingsFile::user(), content, [] { return HookInstaller::install(); },
        [] { return HookInstaller::isInstalled(); }, [] { return HookInstaller::uninstall(); });
    editAndUndo(ClaudeSettingsFile::user(), content, StatuslineInstaller::install,
                StatuslineInstaller::isInstalled, StatuslineInstaller::uninstall);
    editAndUndo(ClaudeSettingsFile::local(), content, AutoModeInstaller::enable, AutoModeInstaller::isEnabled,
                AutoModeInstaller::disable);
    return 0;
}
