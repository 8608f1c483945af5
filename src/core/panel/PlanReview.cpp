/*
 * Finds the plan by trying two keys in order; the first one present decides, whatever its value.
 */
#include "core/panel/PlanReview.h"

namespace kestrine {

std::string PlanReview::planText(const ToolInput& toolInput) {
    for (const char* key : {"plan", "content"}) {
        const auto it = toolInput.find(key);
        if (it != toolInput.end())
            return it->second.description();
    }
    return {};
}

}  // namespace kestrine
