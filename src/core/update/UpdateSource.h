#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kestrine {

// Where the tray's "Check for Updates..." asks. The answer comes back on the main thread; nothing
// means there is no newer release (or the check failed, which the user is told the same way).
class UpdateSource {
public:
    struct UpdateInfo {
        std::string version;
        int build = 0;
    };
    using Completion = std::function<void(std::optional<UpdateInfo>)>;

    virtual ~UpdateSource() = default;
    virtual void checkForUpdate(Completion completion) = 0;
};

}  // namespace kestrine
