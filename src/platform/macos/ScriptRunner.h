#pragma once

#include <string>

namespace kestrine {

// Compiles and runs an AppleScript text.
class ScriptRunner {
public:
    struct Result {
        bool value = false;  // the script's boolean result; false when it gave none
        std::string error;   // why it failed to compile or run; empty when it ran
    };

    virtual ~ScriptRunner() = default;
    virtual Result run(const std::string& source) = 0;
};

}  // namespace kestrine
