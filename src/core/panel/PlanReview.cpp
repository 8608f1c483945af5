#include "core/panel/PlanReview.h"

namespace kestrine {

std::string PlanReview::planText(const ToolInput& toolInput) {
    for (const char* key : {"plan", "content"}) {
        const auto it = toolInput.find(key);
        if (it != toolInput.end()) return it->second.description();
    }
    return {};
}

bool PlanReview::hasPlanFile(const ToolInput& toolInput) {
    const auto it = toolInput.find("planFilePath");
    return it != toolInput.end() && it->second.value().is_string() && !it->second.value().get<std::string>().empty();
}

}  // namespace kestrine
