#include "core/panel/PlanChoices.h"

#include <string_view>

#include "core/util/DottedVersion.h"

namespace kestrine {
namespace {

// Before this version the plan prompt offers a clear-context approval first by default.
constexpr std::string_view kWithoutClearContext = "2.1.81";
// From this version on the first approval switches to auto mode.
constexpr std::string_view kAutoMode = "2.1.152";
// From this version on the prompt without a plan file says which mode "Yes" switches to.
constexpr std::string_view kNamesDefaultMode = "2.1.235";
// From this version on ExitPlanMode's input carries "planFilePath".
constexpr std::string_view kReportsPlanFile = "2.1.76";

// Whether the session's version comes before `boundary`; an unknown version is the newest.
bool before(const std::optional<std::string>& version, std::string_view boundary) {
    const auto parsed = version ? DottedVersion::parse(*version) : std::nullopt;
    return parsed && DottedVersion::compare(*parsed, *DottedVersion::parse(boundary)) < 0;
}

PlanChoice choice(std::int64_t index, std::string label, std::string description) {
    return PlanChoice{index, std::move(label), std::move(description), {std::to_string(index)}};
}

bool nonEmptyString(const std::map<std::string, AnyCodable>& input, const std::string& key) {
    const auto it = input.find(key);
    return it != input.end() && it->second.value().is_string() &&
           !it->second.value().get_ref<const std::string&>().empty();
}

}  // namespace

std::vector<PlanChoice> PlanChoices::forVersion(const std::optional<std::string>& claudeCodeVersion,
                                                bool hasPlanFile) {
    if (!hasPlanFile) {
        if (before(claudeCodeVersion, kNamesDefaultMode))
            return {choice(1, "Yes", "Leave plan mode")};
        return {
            choice(1, "Yes, and switch to default", "Leave plan mode and ask each time, for this session")};
    }
    if (before(claudeCodeVersion, kWithoutClearContext)) {
        return {choice(1, "Yes, clear context & auto-accept edits",
                       "Clear context and accept edits automatically (shift+tab)"),
                choice(2, "Yes, auto-accept edits", "Accept edits automatically"),
                choice(3, "Yes, manually approve edits", "Review and approve each edit")};
    }
    if (before(claudeCodeVersion, kAutoMode)) {
        return {choice(1, "Yes, auto-accept edits", "Accept edits automatically"),
                choice(2, "Yes, manually approve edits", "Review and approve each edit")};
    }
    return {
        choice(1, "Yes, and use auto mode", "Run without routine prompts; a reviewer screens each action"),
        choice(2, "Yes, manually approve edits", "Review and approve each edit")};
}

bool PlanChoices::hasPlanFile(const std::map<std::string, AnyCodable>& toolInput,
                              const std::optional<std::string>& claudeCodeVersion) {
    if (nonEmptyString(toolInput, "planFilePath"))
        return true;
    return before(claudeCodeVersion, kReportsPlanFile) && nonEmptyString(toolInput, "plan");
}

}  // namespace kestrine
