#pragma once

#include <memory>

#include "platform/macos/ScriptRunner.h"
#include "platform/macos/Workspace.h"

namespace kestrine {

// Running applications asked through AppleScript; applications opened with the open program.
class OsascriptWorkspace final : public Workspace {
public:
    explicit OsascriptWorkspace(std::shared_ptr<ScriptRunner> scripts);

    bool isRunning(const std::string& bundleIdentifier) const override;
    bool activate(const std::string& bundleIdentifier) override;
    bool openApplication(const std::string& path) override;

private:
    std::shared_ptr<ScriptRunner> scripts_;
};

}  // namespace kestrine
