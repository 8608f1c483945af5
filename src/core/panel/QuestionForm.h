#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/terminal/TerminalStep.h"
#include "core/transcript/TranscriptRecords.h"

namespace kestrine {

// The choices the user makes in answer to the agent's questions, and the text they become: option
// numbers, comma-separated for several choices, one line per question. Choices are kept per question
// id, so a freshly parsed list of the same questions starts unmarked.
class QuestionForm {
public:
    explicit QuestionForm(std::vector<ParsedQuestion> questions = {});

    const std::vector<ParsedQuestion>& questions() const { return questions_; }
    // Takes a new list; the marks of questions that are gone no longer apply, the expanded
    // free-text field stays as it is.
    void setQuestions(std::vector<ParsedQuestion> questions);

    // The first option whose lower-cased label contains "type something", "something else" or
    // "other"; the user answers it by typing.
    static const QuestionOption* freeTextOption(const ParsedQuestion& question);
    bool hasFreeTextOption() const;
    bool isFreeTextExpanded() const { return freeTextExpanded_; }

    bool isSelected(std::size_t questionIndex, const QuestionOption& option) const;
    // The free-text option's row gives way to the field once it is chosen.
    bool isRowHidden(std::size_t questionIndex, const QuestionOption& option) const;

    // A click on an option. Gives the text to send at once: the option's number, when the only
    // question is single-select.
    std::optional<std::string> click(std::size_t questionIndex, const QuestionOption& option);

    bool showsSubmit() const;
    // Every question has at least one choice.
    bool canSubmit() const;
    // "2\n1,3" for two questions answered with option 2 and options 3 and 1.
    std::string submitText() const;

    enum class Field { none, freeText, customResponse };
    // Which reply field is offered: the expanded free-text one, a custom answer for a single
    // single-select question without a free-text option, or none.
    Field field() const;
    static std::string placeholder(Field field);

    // The choices as Claude Code's question tool takes them back: each answered question's text to
    // its chosen label, several labels of one question joined with ", " in option order.
    std::map<std::string, std::string> answers() const;
    // The same with `text` as the answer to the question whose free-text field is open (or, with no
    // field open, to the only question).
    std::map<std::string, std::string> answersWithText(const std::string& text) const;

    // The choices as key presses into Claude Code's own question picker, which is on screen while a
    // notification about the questions waits (questions asked in the auto and plan modes reach no
    // other hook). There a digit picks a single-select option and moves on; in a multi-select question
    // digits toggle and Right leaves it; Enter on the last screen submits.
    std::vector<TerminalStep> pickerSteps() const;
    // The same with `text` as the answer of the question whose free-text field is open (or of the
    // only question), typed on one line into the picker's own "Type something else" field, the option
    // Claude Code adds after the agent's.
    std::vector<TerminalStep> pickerSteps(const std::string& text) const;

    // What a typed free-text answer becomes: the first question's free-text option number followed,
    // later, by the text (when the session's folder is known); else the text alone.
    struct FreeTextAnswer {
        std::optional<std::string> optionNumber;  // typed first, then `text` after the delay
        std::string text;
    };
    FreeTextAnswer freeTextAnswer(const std::string& text, const std::string& cwd) const;

private:
    std::vector<TerminalStep> pickerSteps(const std::string* text) const;

    std::vector<ParsedQuestion> questions_;
    std::map<std::string, std::set<std::int64_t>> selections_;
    bool freeTextExpanded_ = false;
    std::size_t freeTextQuestion_ = 0;  // whose free-text option opened the field
};

}  // namespace kestrine
