#pragma once

#include <string>

#include "platform/macos/ScriptRunner.h"

namespace kestrine {

// Runs AppleScript with the osascript program, the script text on its standard input (never as an
// argument), and reads the printed result.
class OsascriptScriptRunner final : public ScriptRunner {
public:
    static constexpr const char* defaultProgram = "/usr/bin/osascript";

    explicit OsascriptScriptRunner(std::string program = defaultProgram);
    Result run(const std::string& source) override;

private:
    std::string program_;
};

}  // namespace kestrine
