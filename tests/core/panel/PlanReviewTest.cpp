/*
 * Checks that planText takes the plan entry first, falls back to content, and returns an empty
 * string when neither is there.
 */
#include <gtest/gtest.h>

#include "core/panel/PlanReview.h"

namespace kestrine {
namespace {

ToolInput input(const char* json) {
    ToolInput result;
    const nlohmann::json parsed = nlohmann::json::parse(json);
    for (const auto& [key, value] : parsed.items())
        result.emplace(key, *AnyCodable::decode(value));
    return result;
}

TEST(PlanReviewTest, PlanTextPrefersPlanThenContentAsDisplayText) {
    struct Row {
        const char* input;
        std::string text;
    };
    // Values that are not strings still become text: 42 gives its digits, and an object gives JSON
    // indented by two spaces.
    const std::vector<Row> table = {
        {R"({"plan": "# Plan", "content": "other"})", "# Plan"},
        {R"({"content": "only content"})", "only content"},
        {R"({"plan": 42})", "42"},
        {R"({"plan": {"step": 1}})", "{\n  \"step\": 1\n}"},
        {R"({})", ""},
    };
    for (const auto& row : table)
        EXPECT_EQ(PlanReview::planText(input(row.input)), row.text) << row.input;
}

}  // namespace
}  // namespace kestrine
