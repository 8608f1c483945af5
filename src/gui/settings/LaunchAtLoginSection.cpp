/*
 * Builds the card for starting at login and applies each toggle at once. The constructor reads the
 * present state before connecting the check box, so showing it changes nothing; changed() then
 * enables or disables the start at login and handles a failure.
 */
#include "gui/settings/LaunchAtLoginSection.h"

#include <QCheckBox>

#include "core/setup/LaunchAtLogin.h"
#include "gui/style/StyledLabel.h"

namespace kestrine {

LaunchAtLoginSection::LaunchAtLoginSection(std::filesystem::path program, QWidget* parent)
    : SettingsSectionCard("Launch at Login", "power", NamedColor::orange, parent),
      program_(std::move(program)) {
    setObjectName("launchAtLoginSection");
    addDescription("Start Kestrine when you log in, so it is there for the first Claude Code session.");
    toggle_ = new QCheckBox("Launch Kestrine at login");
    toggle_->setChecked(LaunchAtLogin::isEnabled());
    connect(toggle_, &QCheckBox::toggled, this, &LaunchAtLoginSection::changed);
    addLeftAligned(toggle_);
    error_ = addMessage(NamedColor::red, "launchAtLoginError");
}

void LaunchAtLoginSection::changed(bool on) {
    if (reverting_)
        return;
    const Status result = on ? LaunchAtLogin::enable(program_) : LaunchAtLogin::disable();
    if (result) {
        error_->hide();
        return;
    }
    // Putting the box back emits toggled() again; after a failed enable() this flag stops
    // changed(false) from calling disable().
    reverting_ = true;
    toggle_->setChecked(!on);
    reverting_ = false;
    error_->setText(QString::fromStdString(result.message()));
    error_->show();
}

}  // namespace kestrine
