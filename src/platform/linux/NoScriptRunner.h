#pragma once

#include "core/terminal/ScriptRunner.h"

namespace kestrine {

// For systems without AppleScript: no script can drive a terminal, so every script gives false.
// That is not an error worth logging on every send, so no error is reported either.
class NoScriptRunner final : public ScriptRunner {
public:
    Result run(const std::string& source) override;
    bool canRun() const override { return false; }
};

}  // namespace kestrine
