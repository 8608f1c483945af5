#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrine {

// One way to approve a plan, as Claude Code's plan prompt offers it: its number on that prompt, the
// words the panel shows, and the key presses that select it there.
struct PlanChoice {
    std::int64_t index = 0;
    std::string label;
    std::string description;
    std::vector<std::string> keys;

    bool operator==(const PlanChoice&) const = default;
};

}  // namespace kestrine
