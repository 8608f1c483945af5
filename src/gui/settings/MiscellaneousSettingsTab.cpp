/*
 * Builds the status line card and installs or removes the status line from its two buttons.
 * installed_ is read once when the tab is made and decides which button shows and what a press
 * does. Both actions end in outcome(), which updates installed_ only after a success and then lets
 * showState() redraw the card.
 */
#include "gui/settings/MiscellaneousSettingsTab.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "core/setup/StatuslineInstaller.h"
#include "gui/settings/ConfirmationAlert.h"
#include "gui/settings/SettingsSectionCard.h"
#include "gui/settings/StatusRow.h"
#include "gui/style/OrangeProminentButtonStyle.h"
#include "gui/style/StyledLabel.h"

namespace kestrine {

MiscellaneousSettingsTab::MiscellaneousSettingsTab(QWidget* parent)
    : SettingsTab(parent), installed_(StatuslineInstaller::isInstalled()) {
    setObjectName("miscellaneousTab");
    auto* card =
        new SettingsSectionCard("Status Line", "text.line.last.and.arrowtriangle.forward", NamedColor::blue);
    card->setObjectName("statusLineSection");
    status_ = new StatusRow("Status line active", "Status line not configured");
    card->content()->addWidget(status_);
    card->addDescription("Show model, context usage, duration and git branch in Claude Code's status line.");
    remove_ = new QPushButton("Remove Status Line");
    install_ = new QPushButton("Install Status Line");
    OrangeProminentButtonStyle::apply(install_);
    // One slot serves both buttons, as only one of them is shown at a time.
    for (QPushButton* button : {remove_, install_}) {
        connect(button, &QPushButton::clicked, this, &MiscellaneousSettingsTab::pressButton);
        card->addLeftAligned(button);
    }
    error_ = card->addMessage(NamedColor::red, "statusLineError");
    addSection(card);
    showState();
}

// Removal runs at once, while an install waits for the question to be confirmed.
void MiscellaneousSettingsTab::pressButton() {
    if (installed_) {
        outcome(StatuslineInstaller::uninstall(), false);
        return;
    }
    // The tab is the box's parent, so the box and its callback go when the tab does.
    ConfirmationAlert::present(this, "Install Status Line?",
                               "This will modify ~/.claude/settings.json and create a status line script.",
                               "Install", [this] { outcome(StatuslineInstaller::install(), true); });
}

// installedAfter is the state to hold if the result is a success; on a failure the row and buttons
// stay as they are, so the same action can be tried again.
void MiscellaneousSettingsTab::outcome(const Status& result, bool installedAfter) {
    // An earlier error stays until the tab is shown anew, also after a success.
    if (!result) {
        error_->setText(QString::fromStdString(result.message()));
        error_->show();
        return;
    }
    installed_ = installedAfter;
    showState();
}

void MiscellaneousSettingsTab::showState() {
    status_->setOn(installed_);
    remove_->setVisible(installed_);
    install_->setVisible(!installed_);
}

}  // namespace kestrine
