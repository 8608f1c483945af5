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
    // Whether scripts can run here at all. Where they cannot, nothing can paste what is put on the
    // clipboard, so the clipboard is left alone.
    virtual bool canRun() const = 0;
};

}  // namespace kestrine
