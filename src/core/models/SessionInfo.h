#pragma once

#include <optional>
#include <string>

#include "core/util/Clock.h"

namespace kestrine {

// One known agent session.
struct SessionInfo {
    std::string id;
    std::string cwd;  // set when the record is made, never changed
    TimePoint lastSeen;
    std::optional<std::string> customName;
    std::optional<std::string> lastPrompt;
};

// The last component of a path, ignoring trailing slashes ("/a/b/" gives "b"; "/" gives "/").
std::string lastPathComponent(const std::string& path);

}  // namespace kestrine
