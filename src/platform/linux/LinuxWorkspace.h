#pragma once

#include "core/terminal/Workspace.h"

namespace kestrine {

// Applications named by bundle identifier (Terminal, iTerm2, Warp) do not exist on Linux: none of them
// runs and none can be opened, so the bridge's last fallback does nothing here.
class LinuxWorkspace final : public Workspace {
public:
    bool isRunning(const std::string& bundleIdentifier) const override;
    bool activate(const std::string& bundleIdentifier) override;
    bool openApplication(const std::string& path) override;
};

}  // namespace kestrine
