#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kestrine {

// Where the tray's "Check for Updates..." asks. The answer comes back on the main thread; nothing
// means there is no newer release (or the check failed, which the user is told the same way).
class UpdateSource {
public:
    // The newer release on offer, as the update banner shows it.
    struct UpdateInfo {
        std::string version;
        std::int64_t build = 0;
        std::string highlights;

        bool operator==(const UpdateInfo&) const = default;
    };
    using Completion = std::function<void(std::optional<UpdateInfo>)>;

    virtual ~UpdateSource() = default;
    virtual void checkForUpdate(Completion completion) = 0;
};

}  // namespace kestrine
