#include <gtest/gtest.h>

#include "core/panel/QuestionForm.h"
#include "core/util/Uuid.h"

namespace kestrine {
namespace {

ParsedQuestion question(std::vector<std::string> labels, bool multiSelect = false) {
    ParsedQuestion q;
    q.id = Uuid::random();
    q.question = "Which?";
    q.multiSelect = multiSelect;
    std::int64_t index = 0;
    for (auto& label : labels)
        q.options.push_back({Uuid::random(), ++index, std::move(label), ""});
    return q;
}

TEST(QuestionFormTest, OneSingleSelectQuestionSendsAtOnceAndOffersACustomAnswer) {
    QuestionForm form({question({"Red", "Green", "Blue"})});
    EXPECT_FALSE(form.showsSubmit());
    EXPECT_EQ(form.field(), QuestionForm::Field::customResponse);
    EXPECT_EQ(QuestionForm::placeholder(form.field()), "Or type a custom response...");
    const auto sent = form.click(0, form.questions()[0].options[2]);
    EXPECT_EQ(sent, std::optional<std::string>("3"));
    EXPECT_TRUE(form.isSelected(0, form.questions()[0].options[2]));
}

TEST(QuestionFormTest, MultiSelectTogglesAndSubmitsSortedNumbers) {
    QuestionForm form({question({"A", "B", "C"}, true)});
    const auto& options = form.questions()[0].options;
    EXPECT_TRUE(form.showsSubmit());
    EXPECT_FALSE(form.canSubmit());
    EXPECT_EQ(form.field(), QuestionForm::Field::none);
    EXPECT_FALSE(form.click(0, options[2]));
    EXPECT_FALSE(form.click(0, options[1]));
    EXPECT_FALSE(form.click(0, options[0]));
    EXPECT_FALSE(form.click(0, options[1]));  // unmarks B
    EXPECT_TRUE(form.canSubmit());
    EXPECT_EQ(form.submitText(), "1,3");
}

TEST(QuestionFormTest, TwoQuestionsRecordChoicesAndSubmitOneLineEach) {
    QuestionForm form({question({"x", "y"}), question({"a", "b", "c"}, true)});
    EXPECT_FALSE(form.click(0, form.questions()[0].options[1]));
    EXPECT_FALSE(form.canSubmit());
    form.click(1, form.questions()[1].options[2]);
    form.click(1, form.questions()[1].options[0]);
    EXPECT_TRUE(form.canSubmit());
    EXPECT_EQ(form.submitText(), "2\n1,3");
}

TEST(QuestionFormTest, FreeTextOptionsByTheirLabels) {
    struct Row {
        std::string label;
        bool freeText;
    };
    for (const auto& row : std::vector<Row>{{"Type something else", true},
                                            {"Something ELSE", true},
                                            {"Mother tongue", true},
                                            {"Others", true},
                                            {"Another way", true},
                                            {"Blue", false},
                                            {"Typo", false}}) {
        const ParsedQuestion q = question({"First", row.label});
        EXPECT_EQ(QuestionForm::freeTextOption(q) != nullptr, row.freeText) << row.label;
    }
}

TEST(QuestionFormTest, FreeTextExpandsHidesItsRowAndTypesTheOptionNumberFirst) {
    QuestionForm form({question({"Red", "Type something else"})});
    const auto& freeText = form.questions()[0].options[1];
    EXPECT_EQ(form.field(), QuestionForm::Field::none);  // a free-text option replaces the custom field
    EXPECT_FALSE(form.click(0, freeText));
    EXPECT_TRUE(form.isFreeTextExpanded());
    EXPECT_TRUE(form.isRowHidden(0, freeText));
    EXPECT_TRUE(form.isSelected(0, freeText));
    EXPECT_EQ(QuestionForm::placeholder(form.field()), "Type your response...");

    const auto withFolder = form.freeTextAnswer("teal", "/work/p");
    EXPECT_EQ(withFolder.optionNumber, std::optional<std::string>("2"));
    EXPECT_EQ(withFolder.text, "teal");
    const auto withoutFolder = form.freeTextAnswer("teal", "");
    EXPECT_FALSE(withoutFolder.optionNumber);
    EXPECT_EQ(withoutFolder.text, "teal");

    form.click(0, form.questions()[0].options[0]);
    EXPECT_FALSE(form.isFreeTextExpanded());
}

TEST(QuestionFormTest, AnswersAreLabelsInOptionOrderAndTypedText) {
    QuestionForm form({question({"Light", "Dark"}),
                       question({"Unit tests", "clang-format", "Sanitizers"}, true),
                       question({"Yes", "Something else"})});
    form.click(0, form.questions()[0].options[1]);
    form.click(1, form.questions()[1].options[2]);
    form.click(1, form.questions()[1].options[0]);
    // Question texts are all "Which?" in this fixture; give them their own.
    std::vector<ParsedQuestion> named = form.questions();
    named[0].question = "Theme?";
    named[1].question = "Checks?";
    named[2].question = "Ship?";
    form.setQuestions(named);
    EXPECT_EQ(form.answers(), (std::map<std::string, std::string>{{"Theme?", "Dark"},
                                                                  {"Checks?", "Unit tests, Sanitizers"}}));
    form.click(2, form.questions()[2].options[1]);
    EXPECT_EQ(form.answersWithText("next week"),
              (std::map<std::string, std::string>{
                  {"Theme?", "Dark"}, {"Checks?", "Unit tests, Sanitizers"}, {"Ship?", "next week"}}));

    QuestionForm single({question({"A", "B"})});
    EXPECT_EQ(single.answersWithText("C"), (std::map<std::string, std::string>{{"Which?", "C"}}));
}

// Each sequence below was played into Claude Code 2.1.347's own question picker (through tmux, one key
// at a time) and gave the model exactly the answers marked here.
TEST(QuestionFormTest, PickerStepsSelectTheMarkedOptionsInClaudeCodesPicker) {
    auto describe = [](const std::vector<TerminalStep>& steps) { return TerminalStep::describe(steps); };

    // One single-select question: its digit picks it and submits.
    QuestionForm single({question({"Dark", "Light"})});
    single.click(0, single.questions()[0].options[1]);
    EXPECT_EQ(describe(single.pickerSteps()), "2");
    // A custom answer goes into the "Type something else" field Claude Code adds after the options,
    // on one line.
    EXPECT_EQ(describe(single.pickerSteps("Solarized,\nplease")), "3 \"Solarized, please\"");

    // One multi-select question: digits toggle, Right goes to its submit line, Enter submits; typed
    // text goes into its field, and Down leaves the field for the submit line.
    QuestionForm multi({question({"Logging", "Metrics", "Tracing"}, true)});
    multi.click(0, multi.questions()[0].options[2]);
    multi.click(0, multi.questions()[0].options[0]);
    EXPECT_EQ(describe(multi.pickerSteps()), "1 3 Right Enter");
    QuestionForm multiOther({question({"Logging", "Metrics", "Other"}, true)});
    multiOther.click(0, multiOther.questions()[0].options[0]);
    multiOther.click(0, multiOther.questions()[0].options[2]);  // opens the field
    EXPECT_EQ(describe(multiOther.pickerSteps("my idea")), "1 4 paste:\"my idea\" Down Enter");

    // Two questions: each moves on to the next screen, and Enter submits on the last.
    QuestionForm two({question({"Dark", "Light"}), question({"Logging", "Metrics", "Tracing"}, true)});
    two.click(0, two.questions()[0].options[1]);
    two.click(1, two.questions()[1].options[0]);
    two.click(1, two.questions()[1].options[2]);
    EXPECT_EQ(describe(two.pickerSteps()), "2 1 3 Right Enter");

    // Typed text for the first of two questions, then the second's marks.
    QuestionForm twoOther({question({"Dark", "Other"}), question({"Logging", "Metrics", "Tracing"}, true)});
    twoOther.click(0, twoOther.questions()[0].options[1]);  // opens the field
    twoOther.click(1, twoOther.questions()[1].options[0]);
    twoOther.click(1, twoOther.questions()[1].options[2]);
    EXPECT_EQ(describe(twoOther.pickerSteps("Solarized")), "3 \"Solarized\" 1 3 Right Enter");

    // Typed text for a multi-select second question.
    QuestionForm secondOther({question({"Dark", "Light"}), question({"Logging", "Metrics", "Other"}, true)});
    secondOther.click(0, secondOther.questions()[0].options[1]);
    secondOther.click(1, secondOther.questions()[1].options[0]);
    secondOther.click(1, secondOther.questions()[1].options[2]);  // opens the field
    EXPECT_EQ(describe(secondOther.pickerSteps("idea")), "2 1 4 paste:\"idea\" Down Enter Enter");
}

TEST(QuestionFormTest, FreshlyParsedQuestionsDropTheMarksButKeepTheField) {
    QuestionForm form({question({"a", "b"}, true), question({"Other"})});
    form.click(0, form.questions()[0].options[0]);
    form.click(1, form.questions()[1].options[0]);
    ASSERT_TRUE(form.isFreeTextExpanded());
    std::vector<ParsedQuestion> again = {question({"a", "b"}, true), form.questions()[1]};
    form.setQuestions(again);
    EXPECT_FALSE(form.isSelected(0, form.questions()[0].options[0]));
    EXPECT_TRUE(form.isFreeTextExpanded());
}

}  // namespace
}  // namespace kestrine
