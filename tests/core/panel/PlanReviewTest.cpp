#include <gtest/gtest.h>

#include "core/panel/PlanReview.h"

namespace kestrine {
namespace {

ToolInput input(const char* json) {
    ToolInput result;
    const nlohmann::json parsed = nlohmann::json::parse(json);
    for (const auto& [key, value] : parsed.items()) result.emplace(key, *AnyCodable::decode(value));
    return result;
}

TEST(PlanReviewTest, PlanTextAndPlanFile) {
    struct Row {
        const char* input;
        std::string text;
        bool planFile;
    };
    const std::vector<Row> table = {
        {R"({"plan": "# Plan", "content": "other", "planFilePath": "/h/.claude/plans/p.md"})", "# Plan", true},
        {R"({"content": "only content"})", "only content", false},
        {R"({"plan": 42, "planFilePath": ""})", "42", false},
        {R"({"plan": {"step": 1}, "planFilePath": 7})", "{\n  \"step\": 1\n}", false},
        {R"({})", "", false},
    };
    for (const auto& row : table) {
        const ToolInput toolInput = input(row.input);
        EXPECT_EQ(PlanReview::planText(toolInput), row.text) << row.input;
        EXPECT_EQ(PlanReview::hasPlanFile(toolInput), row.planFile) << row.input;
    }
}

}  // namespace
}  // namespace kestrine
