/*
 * Turns clicks on question options into an answer in several shapes: lines of option numbers, a
 * map from question text to labels, or key presses for the on-screen picker. click() records
 * option indexes in selections_ under the question's id, and the methods that build an answer read
 * them back without changing them. A free-text option is kept apart: clicking it opens the field
 * and notes the question but leaves the marks alone, and its text comes in as an argument when the
 * answer is built.
 */
#include "core/panel/QuestionForm.h"

#include <algorithm>

#include "core/util/Text.h"

namespace kestrine {
namespace {

// Compares ids, not labels: when several labels of a question contain one of the free-text words,
// only the first such option counts.
bool isFreeText(const ParsedQuestion& question, const QuestionOption& option) {
    const QuestionOption* freeText = QuestionForm::freeTextOption(question);
    return freeText && freeText->id == option.id;
}

}  // namespace

QuestionForm::QuestionForm(std::vector<ParsedQuestion> questions) : questions_(std::move(questions)) {}

void QuestionForm::setQuestions(std::vector<ParsedQuestion> questions) {
    questions_ = std::move(questions);
    // Rebuilds the marks by question id: a question that keeps its id keeps its marks even at a
    // new position, and the rest go when the map is replaced.
    std::map<std::string, std::set<std::int64_t>> kept;
    for (const auto& question : questions_) {
        const auto it = selections_.find(question.id);
        if (it != selections_.end())
            kept.insert(*it);
    }
    selections_ = std::move(kept);
}

// The pointer leads into `question.options`, so it holds only while that list lives unchanged.
const QuestionOption* QuestionForm::freeTextOption(const ParsedQuestion& question) {
    for (const auto& option : question.options) {
        const std::string label = Text::asciiLowercased(option.label);
        for (const char* word : {"type something", "something else", "other"})
            if (label.find(word) != std::string::npos)
                return &option;
    }
    return nullptr;
}

bool QuestionForm::hasFreeTextOption() const {
    return std::any_of(questions_.begin(), questions_.end(),
                       [](const ParsedQuestion& q) { return freeTextOption(q) != nullptr; });
}

bool QuestionForm::isSelected(std::size_t questionIndex, const QuestionOption& option) const {
    if (questionIndex >= questions_.size())
        return false;
    const ParsedQuestion& question = questions_[questionIndex];
    if (freeTextExpanded_ && isFreeText(question, option))
        return true;
    const auto it = selections_.find(question.id);
    return it != selections_.end() && it->second.count(option.index) > 0;
}

bool QuestionForm::isRowHidden(std::size_t questionIndex, const QuestionOption& option) const {
    return freeTextExpanded_ && questionIndex < questions_.size() &&
           isFreeText(questions_[questionIndex], option);
}

std::optional<std::string> QuestionForm::click(std::size_t questionIndex, const QuestionOption& option) {
    if (questionIndex >= questions_.size())
        return std::nullopt;
    const ParsedQuestion& question = questions_[questionIndex];
    if (isFreeText(question, option)) {
        // Nothing is sent yet, as the answer is the text still to be typed. Marks already set on
        // the question stay.
        freeTextExpanded_ = true;
        freeTextQuestion_ = questionIndex;
        return std::nullopt;
    }
    freeTextExpanded_ = false;
    // The first click creates an empty set here, and toggling off the last choice leaves one
    // behind, so canSubmit() and answers() test for an empty set as well as a missing one.
    auto& chosen = selections_[question.id];
    if (question.multiSelect) {
        // erase() returns how many entries it removed; 0 means the option was unmarked, so it is
        // marked now. Clicking 3, 1 and 3 again leaves only 1.
        if (!chosen.erase(option.index))
            chosen.insert(option.index);
        return std::nullopt;
    }
    // Assigning the whole set replaces the former choice, where insert() would add a second.
    chosen = {option.index};
    if (questions_.size() == 1)
        return std::to_string(option.index);
    return std::nullopt;
}

// A lone single-select question needs no submit step, because click() already gives its answer.
bool QuestionForm::showsSubmit() const {
    return questions_.size() >= 2 || (questions_.size() == 1 && questions_.front().multiSelect);
}

// With no questions this is true, as all_of is on an empty range; showsSubmit() is false in that
// case.
bool QuestionForm::canSubmit() const {
    return std::all_of(questions_.begin(), questions_.end(), [this](const ParsedQuestion& q) {
        const auto it = selections_.find(q.id);
        return it != selections_.end() && !it->second.empty();
    });
}

std::string QuestionForm::submitText() const {
    std::string text;
    for (std::size_t i = 0; i < questions_.size(); ++i) {
        // The break is added before the marks are looked up, so an unanswered question still holds
        // its line: with only the second of two answered, by option 2, the text is "\n2".
        if (i > 0)
            text += '\n';
        const auto it = selections_.find(questions_[i].id);
        if (it == selections_.end())
            continue;
        bool first = true;
        for (const std::int64_t index : it->second) {  // a std::set iterates in ascending order
            if (!first)
                text += ',';
            text += std::to_string(index);
            first = false;
        }
    }
    return text;
}

std::map<std::string, std::string> QuestionForm::answers() const {
    std::map<std::string, std::string> result;
    for (const auto& question : questions_) {
        const auto chosen = selections_.find(question.id);
        if (chosen == selections_.end() || chosen->second.empty())
            continue;
        std::string labels;
        // Walks the options, not the marks, because the labels are here; a mark whose index no
        // option has adds nothing.
        for (const auto& option : question.options) {
            if (!chosen->second.count(option.index))
                continue;
            if (!labels.empty())
                labels += ", ";
            labels += option.label;
        }
        result[question.question] = labels;
    }
    return result;
}

std::map<std::string, std::string> QuestionForm::answersWithText(const std::string& text) const {
    std::map<std::string, std::string> result = answers();
    const std::size_t target = freeTextExpanded_ ? freeTextQuestion_ : 0;
    // setQuestions() may have shortened the list while the open field's index stayed, so the index
    // is checked first. The text replaces the labels answers() gave for this question.
    if (target < questions_.size())
        result[questions_[target].question] = text;
    return result;
}

QuestionForm::Field QuestionForm::field() const {
    if (freeTextExpanded_)
        return Field::freeText;
    if (questions_.size() == 1 && !hasFreeTextOption() && !questions_.front().multiSelect)
        return Field::customResponse;
    return Field::none;
}

std::string QuestionForm::placeholder(Field field) {
    switch (field) {
        case Field::freeText:
            return "Type your response...";
        case Field::customResponse:
            return "Or type a custom response...";
        case Field::none:
            break;
    }
    return {};
}

QuestionForm::FreeTextAnswer QuestionForm::freeTextAnswer(const std::string& text,
                                                          const std::string& cwd) const {
    if (!questions_.empty() && !cwd.empty()) {
        if (const QuestionOption* option = freeTextOption(questions_.front()))
            return {std::to_string(option->index), text};
    }
    return {std::nullopt, text};
}

std::vector<TerminalStep> QuestionForm::pickerSteps() const {
    return pickerSteps(nullptr);
}

std::vector<TerminalStep> QuestionForm::pickerSteps(const std::string& text) const {
    return pickerSteps(&text);
}

// Null means no text was typed; an empty string still counts as an answer and selects the picker's
// own field.
std::vector<TerminalStep> QuestionForm::pickerSteps(const std::string* text) const {
    // A line break would end the field early: the answer goes on one line.
    std::string line;
    // Each break character becomes one space, so "a\r\nb" ends up with two spaces between the
    // letters.
    if (text) {
        for (const char c : *text)
            line += (c == '\n' || c == '\r') ? ' ' : c;
    }
    const std::size_t textQuestion = freeTextExpanded_ ? freeTextQuestion_ : 0;
    // A lone multi-select question with 1 and 3 marked and no text gives 1, 3, Right, Enter. Two
    // single-select questions answered 2 and 1 give 2, 1, Enter.
    std::vector<TerminalStep> steps;
    bool lastLeftByEnter = false;
    for (std::size_t i = 0; i < questions_.size(); ++i) {
        const ParsedQuestion& question = questions_[i];
        const auto chosen = selections_.find(question.id);
        const bool typed = text && i == textQuestion;
        // The picker's field is numbered right after the agent's options: with three options its
        // digit is 4.
        const std::string typeSomething = std::to_string(question.options.size() + 1);
        if (!question.multiSelect) {
            // Typed text takes the place of a marked option here, since the picker moves on after
            // one pick.
            if (typed) {
                steps.push_back(TerminalStep::key(typeSomething));
                steps.push_back(TerminalStep::text(line));
            } else if (chosen != selections_.end() && !chosen->second.empty()) {
                steps.push_back(TerminalStep::key(std::to_string(*chosen->second.begin())));
            }
            lastLeftByEnter = true;
            continue;
        }
        // Digits toggle, so each marked option gets exactly one press, which counts on the picker
        // starting with nothing ticked. Typed text is added to these marks instead of replacing
        // them.
        if (chosen != selections_.end()) {
            for (const std::int64_t index : chosen->second)
                steps.push_back(TerminalStep::key(std::to_string(index)));
        }
        if (typed) {
            // The field is the last option; Down leaves it for the next screen, Enter goes there.
            steps.push_back(TerminalStep::key(typeSomething));
            steps.push_back(TerminalStep::paste(line));
            steps.push_back(TerminalStep::key("Down"));
            steps.push_back(TerminalStep::key("Enter"));
            lastLeftByEnter = true;
        } else {
            steps.push_back(TerminalStep::key("Right"));
            lastLeftByEnter = false;
        }
    }
    // Several questions end on a screen of their own where Enter submits; a lone multi-select question
    // left with Right ends on its own submit line.
    if (questions_.size() > 1 || (questions_.size() == 1 && !lastLeftByEnter))
        steps.push_back(TerminalStep::key("Enter"));
    return steps;
}

}  // namespace kestrine
