/*
 * Builds four cards, for the sound, muting, tool errors and desktop banners. Three of them take
 * their first value from the preferences and write each change straight back, with no separate
 * step to save. The mute card instead holds a MuteToggle bound to the request store. The other
 * controls get their first value before their signal is connected, so opening the tab writes no
 * preference and plays no sound.
 */
#include "gui/settings/NotificationsSettingsTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/prefs/AppDefaults.h"
#include "core/prefs/Preferences.h"
#include "core/store/SoundPlayer.h"
#include "gui/settings/MuteToggle.h"
#include "gui/settings/SettingsSectionCard.h"
#include "gui/style/StyledLabel.h"

namespace kestrine {

NotificationsSettingsTab::NotificationsSettingsTab(SettingsContext& context, QWidget* parent)
    : SettingsTab(parent), context_(context) {
    setObjectName("notificationsTab");
    addSection(soundSection());
    addSection(muteSection());
    addSection(toolErrorsSection());
    addSection(desktopNotificationsSection());
}

QWidget* NotificationsSettingsTab::soundSection() {
    auto* card = new SettingsSectionCard("Notification Sound", "speaker.wave.2.fill", NamedColor::purple);
    card->addDescription("Sound played when a new permission request arrives.");
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new StyledLabel("Sound:", TextStyle::body, QFont::Normal, std::nullopt));
    auto* picker = new QComboBox;
    picker->setObjectName("soundPicker");
    picker->setFixedWidth(220);
    for (const std::string& name : SoundPlayer::requestSoundNames())
        picker->addItem(QString::fromStdString(name));
    // A name of no sound in the list (written by hand) is shown as it is, selected.
    const QString selected = QString::fromStdString(context_.defaults.get(prefs::notificationSound));
    // findText() matches the whole name and its case, so a stored "ping" is not found under "Ping"
    // and is added at the end. Without the added entry setCurrentText() would find no match and
    // leave another sound selected.
    if (picker->findText(selected) < 0)
        picker->addItem(selected);
    picker->setCurrentText(selected);
    // The preview plays whether or not the requests are muted: the user asked to hear it.
    connect(picker, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        context_.defaults.set(prefs::notificationSound, name.toStdString());
        context_.sounds.play(name.toStdString());
    });
    row->addWidget(picker);
    row->addStretch(1);
    card->content()->addLayout(row);
    return card;
}

QWidget* NotificationsSettingsTab::muteSection() {
    auto* card = new SettingsSectionCard("Mute", "bell.slash.fill", NamedColor::gray);
    card->addDescription("Temporarily silence all notification sounds.");
    // The toggle follows the store by itself, so the tab keeps no pointer to it and needs no
    // handler.
    card->addLeftAligned(new MuteToggle(context_.store));
    return card;
}

QWidget* NotificationsSettingsTab::toolErrorsSection() {
    auto* card = new SettingsSectionCard("Tool Errors", "exclamationmark.triangle.fill", NamedColor::orange);
    card->addDescription("Show notifications when a tool fails during execution.");
    auto* toggle = new QCheckBox("Show tool error notifications");
    toggle->setObjectName("toolErrorsToggle");
    // Read once; a change made to this preference elsewhere does not move the box.
    toggle->setChecked(context_.defaults.get(prefs::toolErrorNotificationsEnabled));
    connect(toggle, &QCheckBox::toggled, this,
            [this](bool on) { context_.defaults.set(prefs::toolErrorNotificationsEnabled, on); });
    card->addLeftAligned(toggle);
    return card;
}

QWidget* NotificationsSettingsTab::desktopNotificationsSection() {
    auto* card = new SettingsSectionCard("Desktop Notifications", "bell.badge.fill", NamedColor::green);
    card->addDescription("Show native desktop notification banners for events.");
    // The desktop's notification service asks no permission: turning this on is all it takes.
    auto* toggle = new QCheckBox("Enable Desktop Notifications");
    toggle->setObjectName("desktopNotificationsToggle");
    // The key is named for macOS, but here it backs the desktop switch: the same key is read for
    // the first state and written on each toggle.
    toggle->setChecked(context_.defaults.get(prefs::macOSNotificationsEnabled));
    connect(toggle, &QCheckBox::toggled, this,
            [this](bool on) { context_.defaults.set(prefs::macOSNotificationsEnabled, on); });
    card->addLeftAligned(toggle);
    return card;
}

}  // namespace kestrine
