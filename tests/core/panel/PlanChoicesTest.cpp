/*
 * Checks which answers a plan prompt offers for a given version, and how the presence of a plan
 * file is worked out from a request's input. The first table runs each version through forVersion
 * and compares the flattened result with one of the layouts below. The last test feeds hasPlanFile
 * with maps decoded from JSON. The two functions meet in one flag: forVersion takes it as an
 * argument, and hasPlanFile returns it.
 */
#include <gtest/gtest.h>

#include "core/panel/PlanChoices.h"

namespace kestrine {
namespace {

// The words of each prompt as the panel shows them, with the digit that selects each choice.
const std::vector<std::string> clearContextLayout = {
    "1 Yes, clear context & auto-accept edits", "2 Yes, auto-accept edits", "3 Yes, manually approve edits"};
const std::vector<std::string> acceptEditsLayout = {"1 Yes, auto-accept edits",
                                                    "2 Yes, manually approve edits"};
const std::vector<std::string> autoModeLayout = {"1 Yes, and use auto mode", "2 Yes, manually approve edits"};
const std::vector<std::string> plainExit = {"1 Yes"};
const std::vector<std::string> exitToDefault = {"1 Yes, and switch to default"};

// Checks each choice while flattening it, so every table row also covers keys and descriptions.
// Index 2 with the label "Yes, auto-accept edits" must have the keys {"2"} and yields "2 Yes,
// auto-accept edits".
std::vector<std::string> summary(const std::vector<PlanChoice>& choices) {
    std::vector<std::string> lines;
    for (const PlanChoice& c : choices) {
        // Every choice is selected by its own digit alone: the prompt acts on the digit at once.
        EXPECT_EQ(c.keys, std::vector<std::string>{std::to_string(c.index)}) << c.label;
        EXPECT_FALSE(c.description.empty()) << c.label;
        lines.push_back(std::to_string(c.index) + " " + c.label);
    }
    return lines;
}

TEST(PlanChoices, EachVersionGetsThePromptItShowsOnEitherSideOfEachChange) {
    struct Case {
        std::optional<std::string> version;
        bool hasPlanFile;
        std::vector<std::string> choices;
    };
    // Versions next to a change come in pairs, such as 2.1.80 and 2.1.81, so a boundary off by one
    // fails a row. As text, "2.1.9" would sort after "2.1.80" and get the wrong prompt. Words
    // after the number are tolerated, but a leading "v" makes the version unreadable.
    const Case cases[] = {
        // Clear context first, until 2.1.80.
        {"2.1.63", true, clearContextLayout},
        {"2.1.80", true, clearContextLayout},
        {"2.1.81", true, acceptEditsLayout},
        // Auto mode from 2.1.152 (there is no 2.1.151).
        {"2.1.150", true, acceptEditsLayout},
        {"2.1.152", true, autoModeLayout},
        {"2.1.347", true, autoModeLayout},
        {"2.10.0", true, autoModeLayout},
        {"3.0.0", true, autoModeLayout},
        // Without a plan file the prompt names the mode from 2.1.235.
        {"2.1.63", false, plainExit},
        {"2.1.234", false, plainExit},
        {"2.1.235", false, exitToDefault},
        {"2.1.347", false, exitToDefault},
        // Compared as numbers, not as text.
        {"2.1.100", true, acceptEditsLayout},
        {"2.1.9", true, clearContextLayout},
        // Unknown or unreadable versions are the newest.
        {std::nullopt, true, autoModeLayout},
        {std::nullopt, false, exitToDefault},
        {"", true, autoModeLayout},
        {"garbage", true, autoModeLayout},
        {"v2.1.50", true, autoModeLayout},
        {"2.1.50 (Claude Code)", true, clearContextLayout},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(summary(PlanChoices::forVersion(c.version, c.hasPlanFile)), c.choices)
            << c.version.value_or("<none>") << (c.hasPlanFile ? " with" : " without") << " a plan file";
    }
}

TEST(PlanChoices, ThePartsDescriptionsStayWithTheOldPrompt) {
    const auto choices = PlanChoices::forVersion("2.1.70", true);
    // Ends the test on a wrong count, since the lines below index up to 2.
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].description, "Clear context and accept edits automatically (shift+tab)");
    EXPECT_EQ(choices[1].description, "Accept edits automatically");
    EXPECT_EQ(choices[2].description, "Review and approve each edit");
}

TEST(PlanChoices, APlanFileIsSeenInTheRequestsInput) {
    // Turns a JSON object into the map type hasPlanFile takes. Each decoded value is dereferenced
    // directly, so a raw value must be one that AnyCodable can decode.
    auto input = [](const nlohmann::json& raw) {
        std::map<std::string, AnyCodable> result;
        for (const auto& [key, value] : raw.items())
            result.emplace(key, *AnyCodable::decode(value));
        return result;
    };
    const auto withPath = input({{"plan", "# Plan"}, {"planFilePath", "/home/u/.claude/plans/p.md"}});
    const auto planOnly = input({{"plan", "# Plan"}});
    const auto empty = input(nlohmann::json::object());
    const auto blank = input({{"plan", ""}, {"planFilePath", ""}});
    const auto wrongType = input({{"plan", 3}, {"planFilePath", nlohmann::json::array()}});
    struct Case {
        const char* name;
        // Held by reference, so the maps above must outlive the table.
        const std::map<std::string, AnyCodable>& toolInput;
        std::optional<std::string> version;
        bool hasPlanFile;
    };
    // A non-empty path string is enough in these rows. Plan text alone counts only before 2.1.76:
    // the same input gives true for 2.1.75 and false for 2.1.76. An unknown version is treated as
    // new, so it gives false as well.
    const Case cases[] = {
        {"a path, newest", withPath, "2.1.347", true},
        {"a path, unknown version", withPath, std::nullopt, true},
        {"plan text only, 2.1.76 on: the model's text without a file", planOnly, "2.1.76", false},
        {"plan text only, unknown version", planOnly, std::nullopt, false},
        {"plan text only, before 2.1.76: no path is ever given", planOnly, "2.1.75", true},
        {"nothing (2.1.347 without a file)", empty, "2.1.347", false},
        {"nothing, before 2.1.76", empty, "2.1.70", false},
        {"empty strings", blank, "2.1.70", false},
        {"not strings", wrongType, "2.1.70", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlanChoices::hasPlanFile(c.toolInput, c.version), c.hasPlanFile) << c.name;
}

}  // namespace
}  // namespace kestrine
