/*
 * Builds the card that turns Claude Code's auto mode on and off. The installer is asked once, in
 * the constructor, and that answer fills both the status row and the check box. From then on a
 * toggle goes to changed(), which calls the installer and either updates the row or puts the box
 * back and shows the installer's message.
 */
#include "gui/settings/AutoModeSection.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/setup/AutoModeInstaller.h"
#include "gui/settings/StatusRow.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolLabel.h"

namespace kestrine {

AutoModeSection::AutoModeSection(QWidget* parent)
    : SettingsSectionCard("Auto Mode", "bolt.fill", NamedColor::orange, parent) {
    setObjectName("autoModeSection");
    const bool enabled = AutoModeInstaller::isEnabled();
    status_ = new StatusRow("Auto mode enabled", "Auto mode disabled");
    status_->setOn(enabled);
    content()->addWidget(status_);
    addDescription(
        "When enabled, Claude Code automatically approves or denies tool use based on an AI "
        "classifier instead of prompting you each time.");
    toggle_ = new QCheckBox("Enable Auto Mode");
    // Set before the connection below, so showing the present state does not call the installer.
    toggle_->setChecked(enabled);
    connect(toggle_, &QCheckBox::toggled, this, &AutoModeSection::changed);
    addLeftAligned(toggle_);

    auto* warning = new QWidget;
    auto* row = new QHBoxLayout(warning);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolLabel("exclamationmark.triangle.fill", TextStyle::callout, NamedColor::orange));
    auto* text = new StyledLabel("Requires restarting the Claude Code session to take effect.",
                                 TextStyle::callout, QFont::Normal, NamedColor::orange);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    content()->addWidget(warning);
    error_ = addMessage(NamedColor::red, "autoModeError");
}

void AutoModeSection::changed(bool enabled) {
    if (reverting_)
        return;
    const Status result = enabled ? AutoModeInstaller::enable() : AutoModeInstaller::disable();
    if (result) {
        error_->hide();
        status_->setOn(enabled);
        return;
    }
    // setChecked() emits toggled() before it returns, so changed() is entered again inside this
    // call. After a failed enable() that is changed(false), which would run disable() without the
    // flag.
    reverting_ = true;
    toggle_->setChecked(!enabled);
    reverting_ = false;
    error_->setText(QString::fromStdString(result.message()));
    error_->show();
}

}  // namespace kestrine
