/*
 * Lays out the plan text, one clickable row per choice and a feedback field, all once in the
 * constructor. A click on a row goes through choose and a sent text through sendFeedback; both
 * hand the request to PanelActions, which does the answering. The view keeps no record of what was
 * answered.
 */
#include "gui/panel/ExitPlanModeView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/models/PendingRequest.h"
#include "core/panel/PanelActions.h"
#include "core/panel/PlanReview.h"
#include "gui/panel/BodyTextBox.h"
#include "gui/panel/ClickableBox.h"
#include "gui/panel/SendTextField.h"
#include "gui/style/DividerLine.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {

ExitPlanModeView::ExitPlanModeView(std::shared_ptr<PendingRequest> request, std::vector<PlanChoice> choices,
                                   PanelActions& actions, BodyStyleSettings& bodyStyle, QWidget* parent)
    : QWidget(parent), request_(std::move(request)), choices_(std::move(choices)), actions_(actions) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const std::string plan = PlanReview::planText(request_->toolInput);
    // A request without plan text gets neither heading nor box, and the question follows the
    // divider directly.
    if (!plan.empty()) {
        column->addWidget(
            new StyledLabel("Plan", TextStyle::caption, QFont::DemiBold, NamedColor::secondary));
        auto* box = new BodyTextBox(plan, TextStyle::body, 8, 10, bodyStyle);
        box->setObjectName("plan");
        column->addWidget(box);
    }
    column->addWidget(new DividerLine(Qt::Horizontal));
    column->addWidget(new StyledLabel("Approve this plan?", TextStyle::callout, QFont::Medium, std::nullopt));

    for (std::size_t position = 0; position < choices_.size(); ++position) {
        const PlanChoice& choice = choices_[position];
        // The row captures its place in choices_, not choice.index, which is only used for the
        // shown number and the object name. The first row always calls choose(0), whatever number
        // it shows.
        auto* row = new ClickableBox(8, [this, position] { choose(position); });
        row->setObjectName(QString("choice%1").arg(choice.index));
        row->setFill([] { return Theme::color(NamedColor::secondary, 0.06); });
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 8, 8, 8);
        line->setSpacing(8);
        auto* number = new StyledLabel(QString("%1.").arg(choice.index), TextStyle::body, QFont::DemiBold,
                                       NamedColor::secondary);
        number->setFont(Theme::monospacedFont(TextStyle::body, QFont::DemiBold));
        // A fixed width makes the labels of all rows start at the same x, whatever the number's
        // digits.
        number->setFixedWidth(24);
        line->addWidget(number, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new StyledLabel(QString::fromStdString(choice.label), TextStyle::body, QFont::Medium,
                                         std::nullopt));
        if (!choice.description.empty()) {
            texts->addWidget(new StyledLabel(QString::fromStdString(choice.description), TextStyle::caption,
                                             QFont::Normal, NamedColor::secondary));
        }
        line->addLayout(texts, 1);
        // Mouse events pass through the labels to the row, so the whole box is clickable. This
        // must come after addLayout above: only then do the labels in the nested layout become
        // children of the row and turn up in findChildren.
        for (QWidget* child : row->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(row);
    }
    // The field is added even when the list of choices is empty, so feedback can still be sent.
    column->addWidget(
        new SendTextField("Or type feedback...", [this](const std::string& text) { sendFeedback(text); }));
}

void ExitPlanModeView::choose(std::size_t position) {
    // The method is public, so a position past the end is ignored rather than read; with three
    // choices, 3 does nothing.
    if (position >= choices_.size())
        return;
    // Answering replaces this view; what the actions need is copied.
    const std::vector<std::string> keys = choices_[position].keys;
    PanelActions& actions = actions_;
    actions.choosePlan(request_, keys, PlanChoices::keyDelay);
}

void ExitPlanModeView::sendFeedback(const std::string& text) {
    // The reference is taken out of the view first, as in choose.
    PanelActions& actions = actions_;
    actions.sendPlanFeedback(request_, text);
}

}  // namespace kestrine
