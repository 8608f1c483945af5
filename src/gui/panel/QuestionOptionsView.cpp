/*
 * Shows a QuestionForm as clickable rows, an optional submit button and an optional text field,
 * and sends the finished answer to one of the callbacks. The form holds all marks; the widgets are
 * a picture of it. A click goes through clickOption() to the form, which either yields an answer
 * to send at once or changes its marks, after which rebuildSections() draws the rows anew and
 * updates button and field. Every way of sending tries onAnswers first, then onSteps, and types
 * text into the terminal only when neither is set.
 */
#include "gui/panel/QuestionOptionsView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/panel/PanelActions.h"
#include "core/prefs/BodyStyleSettings.h"
#include "gui/content/MarkdownText.h"
#include "gui/panel/ClickableBox.h"
#include "gui/panel/SendTextField.h"
#include "gui/style/OrangeProminentButtonStyle.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {
namespace {

// A label that wraps only when its row is too narrow for its text. A plain wrapping label asks for a
// fraction of a long line even for a few words, and beside a stretch it wraps them needlessly.
class OneLineFirstLabel : public StyledLabel {
public:
    using StyledLabel::StyledLabel;

    // Asks for the width of the text on one line plus its margins, and for the height that goes
    // with that width. The label margin() counts once per side: text 120 wide with contents
    // margins of 4 and 4 and a margin() of 2 gives 120 + 8 + 4 = 132. The layout may still give
    // less, and then the text wraps.
    QSize sizeHint() const override {
        const QMargins margins = contentsMargins();
        const int width = fontMetrics().boundingRect(QRect(), Qt::TextSingleLine, text()).width() +
                          margins.left() + margins.right() + 2 * margin();
        return {width, heightForWidth(width)};
    }
};

}  // namespace

QuestionOptionsView::QuestionOptionsView(std::vector<ParsedQuestion> questions, Callbacks callbacks,
                                         std::string sessionId, std::string cwd, std::string transcriptPath,
                                         PanelActions& actions, BodyStyleSettings& bodyStyle, QWidget* parent)
    : QWidget(parent),
      form_(std::move(questions)),
      callbacks_(std::move(callbacks)),
      sessionId_(std::move(sessionId)),
      cwd_(std::move(cwd)),
      transcriptPath_(std::move(transcriptPath)),
      actions_(actions),
      bodyStyle_(bodyStyle) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    sections_ = new QWidget;
    auto* sectionColumn = new QVBoxLayout(sections_);
    sectionColumn->setContentsMargins(0, 0, 0, 0);
    sectionColumn->setSpacing(16);
    column->addWidget(sections_);

    submitRow_ = new QWidget;
    auto* submitLine = new QHBoxLayout(submitRow_);
    submitLine->setContentsMargins(0, 0, 0, 0);
    submitLine->addStretch(1);
    submit_ = new QPushButton("Submit");
    submit_->setObjectName("submitButton");
    OrangeProminentButtonStyle::apply(submit_);
    connect(submit_, &QPushButton::clicked, this, [this] {
        // Checked again at the click, so an incomplete form is not sent even if the button's state
        // lags behind.
        if (!form_.canSubmit())
            return;
        // The callback is copied to a local before the call, so the function object outlives this
        // view if the call leads to its deletion. The same holds for each callback below.
        if (auto onAnswers = callbacks_.onAnswers)
            return onAnswers(form_.answers());
        if (auto onSteps = callbacks_.onSteps)
            return onSteps(form_.pickerSteps());
        if (auto onSend = callbacks_.onSend)
            onSend(form_.submitText());
    });
    submitLine->addWidget(submit_);
    column->addWidget(submitRow_);

    // The field lives outside sections_, so redrawing the rows does not destroy what has been
    // typed into it.
    fieldSlot_ = new QVBoxLayout;
    fieldSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(fieldSlot_);
    rebuildSections();
}

// Replaces the form's content and redraws the rows. A text field of the kind that is still wanted
// stays, with its text, because refreshField() leaves it alone.
void QuestionOptionsView::setQuestions(std::vector<ParsedQuestion> questions) {
    form_.setQuestions(std::move(questions));
    rebuildSections();
}

// Positions outside the current questions or options are ignored. The option position counts from
// 0 and is not the number shown in the row, which is the option's own index.
void QuestionOptionsView::clickOption(std::size_t questionIndex, std::size_t optionIndex) {
    if (questionIndex >= form_.questions().size())
        return;
    const auto& options = form_.questions()[questionIndex].options;
    if (optionIndex >= options.size())
        return;
    // A value means the click completed the answer. Without one the click only changed marks, and
    // the rows are redrawn to show them.
    const std::optional<std::string> sendNow = form_.click(questionIndex, options[optionIndex]);
    if (sendNow) {
        // Sending may take this view away with its detail.
        if (auto onAnswers = callbacks_.onAnswers)
            return onAnswers(form_.answers());
        if (auto onSteps = callbacks_.onSteps)
            return onSteps(form_.pickerSteps());
        if (auto onSend = callbacks_.onSend)
            onSend(*sendNow);
        return;
    }
    rebuildSections();
}

void QuestionOptionsView::rebuildSections() {
    QLayout* column = sections_->layout();
    // takeAt() passes the layout item to the caller, and deleting an item does not delete its
    // widget, so both are deleted.
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (std::size_t q = 0; q < form_.questions().size(); ++q) {
        const ParsedQuestion& question = form_.questions()[q];
        auto* section = new QWidget;
        section->setObjectName(QString("question%1").arg(q));
        auto* lines = new QVBoxLayout(section);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(8);
        if (!question.header.empty()) {
            lines->addWidget(new StyledLabel(QString::fromStdString(question.header).toUpper(),
                                             TextStyle::caption, QFont::Bold, NamedColor::orange));
        }
        auto* text = new MarkdownText(question.question, Theme::bodyFont(bodyStyle_, TextStyle::body),
                                      Theme::bodyFontColor(bodyStyle_));
        text->setObjectName("questionText");
        lines->addWidget(text);
        if (question.multiSelect)
            lines->addWidget(new StyledLabel("Select one or more:", TextStyle::caption, QFont::Normal,
                                             NamedColor::secondary));
        // Hidden options get no row, yet the others keep their position in the full list, because
        // optionRow() works it out from the list itself. By reference, since a copy would break
        // that.
        for (const QuestionOption& option : question.options) {
            if (form_.isRowHidden(q, option))
                continue;
            lines->addWidget(optionRow(q, question, option));
        }
        column->addWidget(section);
    }
    refreshSubmit();
    refreshField();
}

QWidget* QuestionOptionsView::optionRow(std::size_t questionIndex, const ParsedQuestion& question,
                                        const QuestionOption& option) {
    const bool selected = form_.isSelected(questionIndex, option);
    // The position comes from the address, so the option must be an element of question.options:
    // the third one gives 2. The click handler captures the two numbers, not references, which new
    // questions would leave dangling.
    const std::size_t optionIndex = static_cast<std::size_t>(&option - question.options.data());
    auto* row =
        new ClickableBox(8, [this, questionIndex, optionIndex] { clickOption(questionIndex, optionIndex); });
    // Joins the question's 0-based position and the option's own index: the first question's
    // option with index 2 becomes "option0_2".
    row->setObjectName(QString("option%1_%2").arg(questionIndex).arg(option.index));
    row->setProperty("selected", selected);
    // The colours are given as functions, so the theme is asked when they are called. The selected
    // flag is fixed at creation, so a changed mark needs a new row.
    row->setFill([selected] {
        return selected ? Theme::color(NamedColor::orange, 0.12) : Theme::color(NamedColor::secondary, 0.06);
    });
    row->setOutline(
        [selected] { return selected ? Theme::color(NamedColor::orange, 0.5) : QColor(Qt::transparent); });
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 8, 8, 8);
    line->setSpacing(8);
    const NamedColor markColor = selected ? NamedColor::orange : NamedColor::secondary;
    if (question.multiSelect) {
        auto* mark =
            new SymbolLabel(selected ? "checkmark.square.fill" : "square", TextStyle::body, markColor);
        mark->setFixedWidth(20);
        line->addWidget(mark, 0, Qt::AlignTop);
    } else {
        auto* number =
            new StyledLabel(QString("%1.").arg(option.index), TextStyle::body, QFont::DemiBold, markColor);
        number->setFont(Theme::monospacedFont(TextStyle::body, QFont::DemiBold));
        number->setFixedWidth(24);
        line->addWidget(number, 0, Qt::AlignTop);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* labelLine = new QHBoxLayout;
    labelLine->setSpacing(4);
    const QuestionOption* freeText = QuestionForm::freeTextOption(question);
    // The free-text option may be missing, so the pointer is tested first; options are matched by
    // id.
    const bool isFreeText = freeText && freeText->id == option.id;
    // The free-text label keeps its pencil beside it, so it takes only the width its text needs.
    const QString labelText = QString::fromStdString(option.label);
    auto* label = isFreeText ? new OneLineFirstLabel(labelText, TextStyle::body, QFont::Medium, std::nullopt)
                             : new StyledLabel(labelText, TextStyle::body, QFont::Medium, std::nullopt);
    label->setWordWrap(true);
    labelLine->addWidget(label, isFreeText ? 0 : 1);
    if (isFreeText) {
        labelLine->addWidget(new SymbolLabel("pencil.line", TextStyle::caption, NamedColor::secondary));
        labelLine->addStretch(1);
    }
    texts->addLayout(labelLine);
    if (!option.description.empty()) {
        auto* description = new StyledLabel(QString::fromStdString(option.description), TextStyle::caption,
                                            QFont::Normal, NamedColor::secondary);
        description->setWordWrap(true);
        texts->addWidget(description);
    }
    line->addLayout(texts, 1);
    // Clicks on the icon or the texts must reach the row, so its children let the mouse through.
    // This has to come after the texts layout is added above, as its labels become children of the
    // row only then.
    for (QWidget* child : row->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

void QuestionOptionsView::refreshSubmit() {
    submitRow_->setVisible(form_.showsSubmit());
    submit_->setEnabled(form_.canSubmit());
}

void QuestionOptionsView::refreshField() {
    const QuestionForm::Field wanted = form_.field();
    // Nothing to do when the right field is already there, or when none is wanted and none exists.
    // This keeps typed text through a redraw. A change from one kind to another deletes the old
    // field and builds a new one, since placeholder and sending depend on the kind.
    if (wanted == shownField_ && (field_ != nullptr) == (wanted != QuestionForm::Field::none))
        return;
    delete field_;
    field_ = nullptr;
    shownField_ = wanted;
    if (wanted == QuestionForm::Field::none)
        return;
    const auto send = [this, wanted](const std::string& text) {
        if (auto onAnswers = callbacks_.onAnswers)
            return onAnswers(form_.answersWithText(text));
        if (auto onSteps = callbacks_.onSteps)
            return onSteps(form_.pickerSteps(text));
        // A custom response is sent just as typed. Free text is first turned into an answer by the
        // form and then handed to PanelActions with the session's details and both callbacks.
        if (wanted == QuestionForm::Field::customResponse) {
            if (auto onSend = callbacks_.onSend)
                onSend(text);
            return;
        }
        actions_.sendFreeText(form_.freeTextAnswer(text, cwd_), sessionId_, cwd_, transcriptPath_,
                              callbacks_.onSend, callbacks_.onDismiss);
    };
    // Without a hook or a picker to take it, the answer is typed at the agent's prompt.
    const bool typedAtPrompt = !callbacks_.onAnswers && !callbacks_.onSteps;
    field_ = new SendTextField(QString::fromStdString(QuestionForm::placeholder(wanted)), send,
                               typedAtPrompt ? std::optional<std::string>(cwd_) : std::nullopt);
    fieldSlot_->addWidget(field_);
    // Free text takes the keyboard at once, as the user has just chosen to type. A custom response
    // field does not, because focus in editable text keeps Return and the arrows from the panel
    // (see PanelKeyFilter).
    if (wanted == QuestionForm::Field::freeText)
        field_->setFocus();
}

}  // namespace kestrine
