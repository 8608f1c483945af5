#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/panel/QuestionForm.h"
#include "core/terminal/TerminalStep.h"

class QPushButton;
class QVBoxLayout;

namespace kestrine {

class BodyStyleSettings;
class PanelActions;
class SendTextField;

// The agent's questions with their numbered options. A single question with one answer sends at
// once; several questions or several answers go with "Submit"; a free-text option opens a field.
// The view decides nothing about where the answer goes: it hands the labels to `onAnswers`, the key
// presses for the agent's own picker to `onSteps`, or the text to type to `onSend`.
class QuestionOptionsView : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(const std::string&)> onSend;
        std::function<void()> onDismiss;  // after a free-text answer was typed into the terminal
        // When set, every answer goes here as question text -> chosen label(s) or typed text, and
        // nothing is typed (the hook waiting for the question tool carries it back).
        std::function<void(const std::map<std::string, std::string>&)> onAnswers;
        // When set (and `onAnswers` is not), every answer goes here as the key presses and text that
        // answer the agent's question picker on its screen.
        std::function<void(const std::vector<TerminalStep>&)> onSteps;
    };

    QuestionOptionsView(std::vector<ParsedQuestion> questions, Callbacks callbacks, std::string sessionId,
                        std::string cwd, std::string transcriptPath, PanelActions& actions,
                        BodyStyleSettings& bodyStyle, QWidget* parent = nullptr);

    const QuestionForm& form() const { return form_; }
    // Freshly parsed questions: marks made so far no longer apply.
    void setQuestions(std::vector<ParsedQuestion> questions);
    // A click on option `optionIndex` (0-based position in the list) of question `questionIndex`.
    void clickOption(std::size_t questionIndex, std::size_t optionIndex);
    QPushButton* submitButton() const { return submit_; }
    SendTextField* field() const { return field_; }

private:
    void rebuildSections();
    void refreshSubmit();
    void refreshField();
    QWidget* optionRow(std::size_t questionIndex, const ParsedQuestion& question,
                       const QuestionOption& option);

    QuestionForm form_;
    Callbacks callbacks_;
    std::string sessionId_;
    std::string cwd_;
    std::string transcriptPath_;
    PanelActions& actions_;
    BodyStyleSettings& bodyStyle_;
    QWidget* sections_;
    QWidget* submitRow_;
    QPushButton* submit_;
    QVBoxLayout* fieldSlot_;
    SendTextField* field_ = nullptr;
    QuestionForm::Field shownField_ = QuestionForm::Field::none;
};

}  // namespace kestrine
