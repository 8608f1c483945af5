/*
 * Builds the detail of one pending request and turns clicks and keys into commands on it. The
 * constructor stacks a scrolling body, a decision bar for the tools that have one, and a footer.
 * Clicks and keys go through state_, which holds the focus and yields a DetailCommand;
 * refreshFocus() then copies the focus to the widgets, and perform() hands the command to
 * PanelActions. Running a command can end with this view being replaced, so it has to be the last
 * thing done with the members. A one-second timer keeps the countdown current.
 */
#include "gui/panel/RequestDetailView.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/models/PendingRequest.h"
#include "core/panel/PanelActions.h"
#include "core/panel/PlanChoices.h"
#include "core/panel/RevealedText.h"
#include "core/panel/ToolIconMapper.h"
#include "core/store/RequestStore.h"
#include "core/transcript/TranscriptParser.h"
#include "gui/content/ConversationContextView.h"
#include "gui/content/ToolInputView.h"
#include "gui/panel/ClickableBox.h"
#include "gui/panel/DetailFooterView.h"
#include "gui/panel/DetailScrollArea.h"
#include "gui/panel/ExitPlanModeView.h"
#include "gui/panel/QuestionOptionsView.h"
#include "gui/panel/RenameableTitleView.h"
#include "gui/style/DividerLine.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {
namespace {

// Shared by decisionBar() and refreshFocus(), so a button's label and its highlight have the same
// colour. The return after the switch gives every path a value.
NamedColor colorOf(ActionButton button) {
    switch (button) {
        case ActionButton::deny:
            return NamedColor::red;
        case ActionButton::allow:
            return NamedColor::orange;
        case ActionButton::allowAlways:
            return NamedColor::green;
    }
    return NamedColor::orange;
}

}  // namespace

// `request` must not be null: state_ is built from *request_, which also means that request_ has
// to stay declared before state_. The parameter is moved from, so the body uses the member.
RequestDetailView::RequestDetailView(std::shared_ptr<PendingRequest> request, PanelActions& actions,
                                     const Clock& clock, BodyStyleSettings& bodyStyle, QWidget* parent)
    : QWidget(parent),
      request_(std::move(request)),
      actions_(actions),
      clock_(clock),
      bodyStyle_(bodyStyle),
      state_(*request_) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* body = new QWidget;
    auto* lines = new QVBoxLayout(body);
    lines->setContentsMargins(16, 16, 16, 16);
    lines->setSpacing(12);
    lines->addWidget(header());
    lines->addWidget(new DividerLine(Qt::Horizontal));
    lines->addWidget(content());
    if (!request_->transcriptPath.empty()) {
        lines->addWidget(new DividerLine(Qt::Horizontal));
        lines->addWidget(new ConversationContextView(request_->transcriptPath, false));
    }
    // Takes up the spare height, so that short content stays at the top.
    lines->addStretch(1);
    // Only the scroll area stretches; the bar and the footer are outside it and stay in view
    // however long the input is.
    column->addWidget(new DetailScrollArea(body), 1);

    if (RequestDetailState::showsDecisionBar(request_->toolName)) {
        column->addWidget(new DividerLine(Qt::Horizontal));
        column->addWidget(decisionBar());
    }
    footer_ = new DetailFooterView([this] { perform(DetailCommand::answerDeny); },
                                   [this] { perform(DetailCommand::focusTerminalThenDeny); }, false);
    column->addWidget(footer_);

    timer_.setInterval(1000);
    // A coarse timer may be off by about five percent, 50 ms here. That does not add up, since
    // tick() works out the time left from the clock and does not count its own calls.
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start();
    // Called once by hand, or the countdown would be blank for the first second.
    tick();
    // Has to follow decisionBar() and the footer, as it paints the widgets those steps create.
    refreshFocus();
}

QWidget* RequestDetailView::header() {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(
        new SymbolLabel(ToolIconMapper::icon(request_->toolName), TextStyle::title2, NamedColor::orange), 0,
        Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new RenameableTitleView(actions_.store(), request_->sessionId, request_->cwd));
    auto* tool = new StyledLabel(
        QString::fromStdString(RevealedText::reveal(RequestDetailState::toolLabel(request_->toolName))),
        TextStyle::caption, QFont::Normal, NamedColor::secondary);
    tool->setObjectName("toolLabel");
    texts->addWidget(tool);
    const auto& sessions = actions_.store().sessions();
    // Looked up once, while the view is built: a later prompt does not change the label. A session
    // the store does not know, or one without a prompt, gets no label at all.
    if (const auto it = sessions.find(request_->sessionId); it != sessions.end() && it->second.lastPrompt) {
        auto* prompt = new StyledLabel(QString::fromStdString(*it->second.lastPrompt), TextStyle::caption2,
                                       QFont::Normal, NamedColor::tertiary);
        prompt->setObjectName("lastPrompt");
        prompt->setWordWrap(true);
        // At most two lines.
        prompt->setMaximumHeight(2 * prompt->fontMetrics().lineSpacing());
        texts->addWidget(prompt);
    }
    line->addLayout(texts, 1);
    // Coloured by tick(): secondary, then red in the last minute.
    countdown_ = new StyledLabel(QString(), TextStyle::caption, QFont::Normal, std::nullopt);
    countdown_->setObjectName("countdown");
    countdown_->setFont(Theme::monospacedFont(TextStyle::caption));
    line->addWidget(countdown_, 0, Qt::AlignTop);
    return row;
}

// Picks the form by tool name. Questions that cannot be parsed do not return from their branch and
// fall through to the general form at the end, so the request still shows its input.
QWidget* RequestDetailView::content() {
    if (RequestDetailState::isQuestion(request_->toolName)) {
        if (auto questions = RequestDetailState::parseQuestions(request_->toolInput)) {
            QuestionOptionsView::Callbacks callbacks;
            // The callback gets its own share of the request and a plain pointer to the actions,
            // not `this`, so it does not depend on this view while an answer is being handled.
            const std::shared_ptr<PendingRequest> request = request_;
            PanelActions* actions = &actions_;
            callbacks.onAnswers = [actions, request](const std::map<std::string, std::string>& answers) {
                actions->answerQuestions(request, answers);
            };
            return new QuestionOptionsView(std::move(*questions), callbacks, request_->sessionId,
                                           request_->cwd, request_->transcriptPath, actions_, bodyStyle_);
        }
    } else if (RequestDetailState::isPlan(request_->toolName)) {
        // The plan prompt's choices depend on the Claude Code the session runs.
        const std::optional<std::string> version =
            request_->transcriptPath.empty() ? std::nullopt
                                             : TranscriptParser::claudeCodeVersion(request_->transcriptPath);
        // Without a transcript path the version stays empty, and both PlanChoices calls are given
        // that empty value.
        return new ExitPlanModeView(
            request_,
            PlanChoices::forVersion(version, PlanChoices::hasPlanFile(request_->toolInput, version)),
            actions_, bodyStyle_);
    }
    // The general form, for ordinary tools and for questions that did not parse.
    auto* box = new QWidget;
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(12);
    auto* description = new StyledLabel(QString::fromStdString(RevealedText::reveal(
                                            RequestDetailState::permissionDescription(request_->toolName))),
                                        TextStyle::callout, QFont::Normal, std::nullopt);
    description->setObjectName("permissionDescription");
    description->setWordWrap(true);
    lines->addWidget(description);
    lines->addWidget(new ToolInputView(request_->toolInput, bodyStyle_));
    return box;
}

QWidget* RequestDetailView::decisionBar() {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 16, 4);
    row->setSpacing(10);
    // The buttons and their order come from state_, the same object that decides which one is
    // highlighted.
    for (const ActionButton button : state_.ring()) {
        // A click asks state_ for the command, just as handleKey() does, so mouse and keyboard
        // share one source of commands.
        auto* box = new ClickableBox(8, [this, button] { perform(state_.click(button)); });
        box->setObjectName(QString::fromStdString("decision" + RequestDetailState::label(button)));
        auto* inside = new QHBoxLayout(box);
        inside->setContentsMargins(8, 8, 8, 8);
        inside->setSpacing(6);
        inside->addStretch(1);
        const NamedColor color = colorOf(button);
        inside->addWidget(new SymbolLabel(RequestDetailState::symbol(button), TextStyle::body, color));
        inside->addWidget(new StyledLabel(QString::fromStdString(RequestDetailState::label(button)),
                                          TextStyle::body, QFont::Medium, color));
        inside->addStretch(1);
        // Without this the icon and the text would take the mouse events meant for the box around
        // them. It must come after the labels are added, because the layout makes them children of
        // the box only then.
        for (QWidget* child : box->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Registered for refreshFocus() and decisionButton(). The layout's parent widget owns the
        // box; the map merely points to it.
        buttons_[button] = box;
        row->addWidget(box, 1);
    }
    return bar;
}

// Null for a button that was not built, which is every button when the tool has no decision bar.
ClickableBox* RequestDetailView::decisionButton(ActionButton button) const {
    const auto it = buttons_.find(button);
    return it == buttons_.end() ? nullptr : it->second;
}

// perform() comes last because it may lead to this view being replaced. The result is read from
// the local `outcome`, not from a member.
bool RequestDetailView::handleKey(PanelKey key) {
    const RequestDetailState::KeyOutcome outcome = state_.handleKey(key);
    refreshFocus();
    perform(outcome.command);
    return outcome.consumed;
}

// The repaint comes before the test for none, since a key or a click can move the focus without
// giving a command.
void RequestDetailView::perform(DetailCommand command) {
    refreshFocus();
    if (command == DetailCommand::none)
        return;
    // Answering takes the request off the list, which replaces this view; everything needed is
    // copied first.
    PanelActions& actions = actions_;
    const std::shared_ptr<PendingRequest> request = request_;
    // No member may be used after this call.
    actions.perform(request, command);
}

// Shows the time left and its colour. It can be called at any moment and any number of times,
// because it keeps no count of its own.
void RequestDetailView::tick() {
    const int remaining = RequestDetailState::remainingSeconds(request_->createdAt, clock_.now());
    countdown_->setText(QString::fromStdString(RequestDetailState::countdownText(remaining)));
    const NamedColor color =
        RequestDetailState::countdownIsUrgent(remaining) ? NamedColor::red : NamedColor::secondary;
    // The label was made without a colour, so its palette is set here. Theme::color() is asked
    // anew on each tick.
    QPalette own = countdown_->palette();
    own.setColor(QPalette::WindowText, Theme::color(color));
    countdown_->setPalette(own);
    countdown_->setProperty("urgent", RequestDetailState::countdownIsUrgent(remaining));
}

// Copies the focus from state_ to the buttons and the footer. It has to run after every change of
// state_, since nothing else repaints them. With no decision bar the map is empty and only the
// footer is updated.
void RequestDetailView::refreshFocus() {
    for (const auto& [button, box] : buttons_) {
        const bool highlighted = state_.isHighlighted(button);
        const NamedColor color = colorOf(button);
        // The callbacks capture the flag and the colour by value, so a later change of state_
        // reaches them only by setting them again. The theme is asked when they are called, not
        // here.
        box->setFill([highlighted, color] {
            return highlighted ? Theme::color(color, 0.2) : QColor(Qt::transparent);
        });
        // The highlighted button gets its own colour at full strength, 2.0 wide; the others get
        // the secondary colour at 0.3, 1.0 wide.
        box->setOutline(
            [highlighted, color] {
                return highlighted ? Theme::color(color) : Theme::color(NamedColor::secondary, 0.3);
            },
            highlighted ? 2.0 : 1.0);
        box->setProperty("highlighted", highlighted);
        box->update();
    }
    if (footer_)
        footer_->setImposedFocus(state_.footerFocused());
}

}  // namespace kestrine
