#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/cli/Command.h"
#include "core/util/Status.h"

namespace kestrine {

// The shape the set-up commands share: a few words that change Claude Code's files, and "status".
// A change prints one line and exits 0, or prints the error's description on standard error and
// exits 1; a missing or unknown word is a usage error (exit 2).
class SetupCommand {
public:
    struct Change {
        std::string word;
        std::function<Status()> apply;
    };

    static constexpr const char* doneLine = "Done! Changes apply to new Claude Code sessions.";

    static Command make(std::string name, std::string summary, std::vector<Change> changes,
                        std::function<std::string()> status);
};

}  // namespace kestrine
