#pragma once

#include <string>

namespace kestrine {

// The running applications of the Mac, named by bundle identifier.
class Workspace {
public:
    virtual ~Workspace() = default;

    virtual bool isRunning(const std::string& bundleIdentifier) const = 0;
    // Brings a running application to the front; false when it does not run.
    virtual bool activate(const std::string& bundleIdentifier) = 0;
    // Starts (or brings forward) the application at a path; false when that failed.
    virtual bool openApplication(const std::string& path) = 0;
};

}  // namespace kestrine
