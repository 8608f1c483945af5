/*
 * Builds the bar's two buttons and funnels clicks, keys and activate() into perform, which runs
 * the callback for the chosen action. The drawn focus comes from effectiveFocus(), which is worked
 * out from the footer's own FooterFocus, the standalone flag and the imposed focus. Whatever
 * changes one of these calls refreshOutline() afterwards, since the boxes don't follow the state
 * by themselves.
 */
#include "gui/panel/DetailFooterView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/style/DividerLine.h"
#include "gui/style/RoundedBox.h"
#include "gui/style/SymbolIcons.h"
#include "gui/style/Theme.h"

namespace kestrine {
namespace {

QPushButton* footerButton(const char* title, const char* symbol, const char* name) {
    auto* button = new QPushButton(QString(title));
    button->setObjectName(name);
    button->setIcon(SymbolIcons::icon(symbol, Theme::textColor(), 14));
    button->setFont(Theme::font(TextStyle::callout));
    // The buttons never take Qt's keyboard focus, so a click leaves it where it was; the focus the
    // user sees is only the outline drawn by ring.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The outline that marks the focused button is a box around it.
RoundedBox* ring(QPushButton* button) {
    auto* box = new RoundedBox(6);
    auto* inside = new QHBoxLayout(box);
    // The margin of 2 equals the outline width passed in refreshOutline; change them together.
    inside->setContentsMargins(2, 2, 2, 2);
    inside->addWidget(button);
    return box;
}

}  // namespace

DetailFooterView::DetailFooterView(std::function<void()> onDismiss, std::function<void()> onOpenInTerminal,
                                   bool standalone, QWidget* parent)
    : QWidget(parent),
      onDismiss_(std::move(onDismiss)),
      onOpenInTerminal_(std::move(onOpenInTerminal)),
      standalone_(standalone) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new DividerLine(Qt::Horizontal));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    dismiss_ = footerButton("Dismiss", "xmark", "dismissButton");
    openInTerminal_ = footerButton("Open in Terminal", "terminal", "openInTerminalButton");
    dismissRing_ = ring(dismiss_);
    openInTerminalRing_ = ring(openInTerminal_);
    row->addWidget(dismissRing_);
    row->addWidget(openInTerminalRing_);
    row->addStretch(1);
    column->addLayout(row);
    connect(dismiss_, &QPushButton::clicked, this, [this] { perform(FooterFocus::Action::dismiss); });
    connect(openInTerminal_, &QPushButton::clicked, this,
            [this] { perform(FooterFocus::Action::openInTerminal); });
    // Needs both boxes to exist, as refreshOutline uses them without a check.
    refreshOutline();
}

void DetailFooterView::setImposedFocus(std::optional<FooterButton> focus) {
    imposed_ = focus;
    refreshOutline();
}

bool DetailFooterView::handleKey(PanelKey key) {
    // Returning before focus_ is touched leaves the key unused and the footer's own focus unmoved.
    if (!standalone_)
        return false;
    const FooterFocus::KeyOutcome outcome = focus_.handleKey(key);
    // The outline is redrawn before the action runs, because the callback may delete this footer.
    // After perform only the local outcome is read, no member.
    refreshOutline();
    perform(outcome.action);
    return outcome.consumed;
}

void DetailFooterView::activate() {
    // With no effective focus nothing happens, so a footer whose detail holds the focus triggers
    // neither button.
    if (const auto focused = effectiveFocus())
        perform(FooterFocus::actionOf(*focused));
}

void DetailFooterView::perform(FooterFocus::Action action) {
    // The callbacks may delete this footer with its detail; copies outlive it.
    if (action == FooterFocus::Action::dismiss) {
        if (auto dismiss = onDismiss_)
            dismiss();
    } else if (action == FooterFocus::Action::openInTerminal) {
        if (auto open = onOpenInTerminal_)
            open();
    }
}

void DetailFooterView::refreshOutline() {
    const std::optional<FooterButton> focused = effectiveFocus();
    // The focus is captured by value, so each focus change has to set new functions. The theme
    // colour is looked up inside the function, at the time the box asks for it. An empty focus
    // equals neither button, which leaves both outlines transparent.
    dismissRing_->setOutline(
        [focused] {
            return focused == FooterButton::dismiss ? Theme::color(NamedColor::accent)
                                                    : QColor(Qt::transparent);
        },
        2);
    openInTerminalRing_->setOutline(
        [focused] {
            return focused == FooterButton::openInTerminal ? Theme::color(NamedColor::accent)
                                                           : QColor(Qt::transparent);
        },
        2);
    dismissRing_->update();
    openInTerminalRing_->update();
}

}  // namespace kestrine
