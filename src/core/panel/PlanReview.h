#pragma once

#include <string>

#include "core/panel/ToolInputRules.h"

namespace kestrine {

// What the plan review shows of an ExitPlanMode call.
class PlanReview {
public:
    // The value under "plan", else under "content", as display text; empty when neither is there.
    static std::string planText(const ToolInput& toolInput);
};

}  // namespace kestrine
