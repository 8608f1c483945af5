/*
 * Builds the four cards of the general tab and carries out what the user does on the hooks and
 * shortcut cards. Hook actions, from the buttons or from a new port, end in hookOutcome(), which
 * records the result and lets showHookState() redraw the card. A shortcut change runs from the
 * Change button through setRecording() to the recorder, which hands the keys to recorded(). The
 * port and the shortcut live in the preferences, and a new value is written there before the
 * installer or the shortcut object is called.
 */
#include "gui/settings/GeneralSettingsTab.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/prefs/AppDefaults.h"
#include "core/prefs/HookPort.h"
#include "core/prefs/Preferences.h"
#include "core/setup/HookInstaller.h"
#include "core/shortcut/GlobalShortcut.h"
#include "core/util/MainQueue.h"
#include "gui/settings/AutoModeSection.h"
#include "gui/settings/ConfirmationAlert.h"
#include "gui/settings/LaunchAtLoginSection.h"
#include "gui/settings/SettingsSectionCard.h"
#include "gui/settings/ShortcutRecorder.h"
#include "gui/settings/StatusRow.h"
#include "gui/style/OrangeProminentButtonStyle.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {

// The sections come first and the recorder last, so shortcutSection() runs while recorder_ is
// still null. installed_ is read once here; afterwards only hookOutcome() changes it.
GeneralSettingsTab::GeneralSettingsTab(SettingsContext& context, QWidget* parent)
    : SettingsTab(parent),
      context_(context),
      installed_(HookInstaller::isInstalled(HookPort::from(context.defaults))) {
    setObjectName("generalTab");
    addSection(hooksSection());
    addSection(new AutoModeSection);
    addSection(shortcutSection());
    addSection(new LaunchAtLoginSection(context_.program));
    // Behind the whole tab: it only takes the keyboard while recording.
    recorder_ = new ShortcutRecorder(
        context_.mainQueue, [this](int keyCode, std::uint64_t modifiers) { recorded(keyCode, modifiers); },
        widget());
    // recorded() does not end the recording look itself; the card follows the recorder's own
    // reports through this callback.
    recorder_->onRecordingChanged = [this](bool recording) { setRecording(recording); };
}

QWidget* GeneralSettingsTab::hooksSection() {
    auto* card = new SettingsSectionCard("Claude Code Hooks", "link.circle.fill", NamedColor::orange);
    card->setObjectName("hooksSection");
    hookStatus_ = new StatusRow("Hooks installed", "Hooks not installed");
    card->content()->addWidget(hookStatus_);
    card->addDescription("Intercept permission requests and notifications from Claude Code.");
    removeHooks_ = new QPushButton("Remove Hooks");
    installHooks_ = new QPushButton("Install Hooks");
    OrangeProminentButtonStyle::apply(installHooks_);
    for (QPushButton* button : {removeHooks_, installHooks_}) {
        connect(button, &QPushButton::clicked, this, &GeneralSettingsTab::pressHookButton);
        card->addLeftAligned(button);
    }
    auto* portRow = new QHBoxLayout;
    portRow->setSpacing(8);
    portRow->addWidget(new StyledLabel("Hook port:", TextStyle::body, QFont::Normal, std::nullopt));
    port_ = new QSpinBox;
    port_->setObjectName("hookPort");
    // These are the nonzero values of a 16-bit port, so the cast to unsigned short in
    // portChanged() loses nothing.
    port_->setRange(1, 65535);
    port_->setValue(HookPort::from(context_.defaults));
    port_->setKeyboardTracking(false);  // a port is taken when typed whole, not digit by digit
    connect(port_, &QSpinBox::valueChanged, this, &GeneralSettingsTab::portChanged);
    portRow->addWidget(port_);
    portRow->addStretch(1);
    card->content()->addLayout(portRow);
    card->addDescription(
        QString("Where Claude Code sends the hooks, on 127.0.0.1. Choose another port when a "
                "program of another user holds this one (%1 by default); installed hooks move "
                "with it, and Kestrine listens there after a restart.")
            .arg(HookPort::defaultPort));
    hookError_ = card->addMessage(NamedColor::red, "hookError");
    hookSuccess_ = card->addMessage(NamedColor::green, "hookSuccess");
    hookSuccess_->setText("Done! Changes apply to new Claude Code sessions.");
    // Needs the row, both buttons and the success message, so it comes after all of them are made.
    showHookState();
    return card;
}

// Removing hooks happens at once; installing asks first. The choice rests on installed_, not on a
// fresh look at the settings file.
void GeneralSettingsTab::pressHookButton() {
    if (installed_) {
        hookOutcome(HookInstaller::uninstall(HookPort::from(context_.defaults)), false);
        return;
    }
    // The box is a child of this tab and is destroyed with it, so the captured this does not
    // outlive the tab. The port is read when the user confirms, not when the question opens.
    ConfirmationAlert::present(
        this, "Install Hooks?", "This will modify ~/.claude/settings.json to register Kestrine hooks.",
        "Install", [this] { hookOutcome(HookInstaller::install(HookPort::from(context_.defaults)), true); });
}

// Ends early when the value is the one already stored, so nothing is written or reinstalled. With
// 5000 stored, typing 5001 saves 5001 and, if hooks are installed, installs them again for 5001
// without asking.
void GeneralSettingsTab::portChanged(int port) {
    if (port == HookPort::from(context_.defaults))
        return;
    context_.defaults.set(prefs::hookPort, port);
    // Hooks left on the old port would meet whoever listens there next.
    if (installed_)
        hookOutcome(HookInstaller::install(static_cast<unsigned short>(port)), true);
}

// Takes the installer's result and the state that holds if it succeeded. A failure leaves
// installed_ as it was, so the buttons still offer the same action.
void GeneralSettingsTab::hookOutcome(const Status& result, bool installedAfter) {
    if (!result) {
        hookError_->setText(QString::fromStdString(result.message()));
        hookError_->show();
        return;
    }
    installed_ = installedAfter;
    hookError_->hide();
    // With kSuccessSeconds at 3, successes at 0 and 2 seconds start one timer, and the text goes
    // at 3 seconds.
    if (!showSuccess_) {
        // The text goes a fixed time after it appeared; a second success meanwhile does not extend it.
        showSuccess_ = true;
        const int generation = ++successGeneration_;
        // The tab may be gone when the timer fires; the QPointer is then null and the callback
        // does nothing.
        QPointer<GeneralSettingsTab> self(this);
        context_.mainQueue.postAfter(std::chrono::seconds(kSuccessSeconds), [self, generation] {
            if (!self || self->successGeneration_ != generation)
                return;
            self->showSuccess_ = false;
            self->showHookState();
        });
    }
    showHookState();
}

// Draws the card from installed_ and showSuccess_ alone, so a change to either must be followed by
// a call here.
void GeneralSettingsTab::showHookState() {
    hookStatus_->setOn(installed_);
    removeHooks_->setVisible(installed_);
    installHooks_->setVisible(!installed_);
    hookSuccess_->setVisible(showSuccess_);
}

QWidget* GeneralSettingsTab::shortcutSection() {
    auto* card = new SettingsSectionCard("Global Shortcut", "keyboard.fill", NamedColor::orange);
    card->setObjectName("shortcutSection");
    card->addDescription("Press the shortcut to toggle the panel from anywhere.");
    // A missing shortcut object and a desktop without key grabbing get the same advice; the rows
    // below are still built.
    if (!context_.shortcut || !context_.shortcut->canGrabKeys()) {
        card->addDescription(
            "This desktop lets no program grab keys: bind \"kestrine toggle\" in its keyboard "
            "settings to open the panel.");
    }

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new StyledLabel("Current:", TextStyle::body, QFont::Normal, std::nullopt));
    shortcutBox_ = new RoundedBox(6);
    auto* inside = new QHBoxLayout(shortcutBox_);
    inside->setContentsMargins(10, 4, 10, 4);
    const QString description =
        context_.shortcut ? QString::fromStdString(context_.shortcut->shortcutDescription()) : QString();
    shortcutLabel_ = new StyledLabel(description, TextStyle::body, QFont::Medium, std::nullopt);
    shortcutLabel_->setObjectName("shortcutLabel");
    shortcutLabel_->setFont(Theme::monospacedFont(TextStyle::body, QFont::Medium));
    inside->addWidget(shortcutLabel_);
    row->addWidget(shortcutBox_);
    change_ = new QPushButton("Change");
    change_->setObjectName("changeShortcut");
    connect(change_, &QPushButton::clicked, this, [this] { setRecording(true); });
    row->addWidget(change_);
    row->addStretch(1);
    card->content()->addLayout(row);

    recordingHint_ = card->addMessage(NamedColor::orange, "recordingHint");
    recordingHint_->setText("Press your desired key combination (must include Ctrl or Super)");
    shortcutError_ = card->addMessage(NamedColor::red, "shortcutError");
    // Gives the box and the button their resting look. recorder_ is null at this point, which
    // setRecording() allows for.
    setRecording(false);
    return card;
}

void GeneralSettingsTab::setRecording(bool recording) {
    isRecording_ = recording;
    // Passed on only when the recorder differs, so a report from a recorder already in this state
    // is not sent back to it.
    if (recorder_ && recorder_->isRecording() != recording)
        recorder_->setRecording(recording);
    change_->setText(recording ? "Press new shortcut..." : "Change");
    // Without a shortcut object the button stays disabled, because recorded() needs one to
    // register the new keys.
    change_->setEnabled(!recording && context_.shortcut);
    recordingHint_->setVisible(recording);
    if (recording) {
        shortcutBox_->setFill([] { return Theme::color(NamedColor::orange, 0.2); });
        shortcutBox_->setOutline([] { return Theme::color(NamedColor::orange); }, 1);
    } else {
        shortcutBox_->setFill([] { return Theme::color(NamedColor::secondary, 0.15); });
        shortcutBox_->setOutline({});
    }
    shortcutBox_->update();
}

void GeneralSettingsTab::recorded(int keyCode, std::uint64_t modifiers) {
    // start() takes no arguments, so the new combination is stored before it is called.
    context_.defaults.set(prefs::shortcutKeyCode, keyCode);
    context_.defaults.set(prefs::shortcutModifiers, modifiers);
    GlobalShortcut& shortcut = *context_.shortcut;
    shortcut.start();
    const QString description = QString::fromStdString(shortcut.shortcutDescription());
    shortcutLabel_->setText(description);
    if (shortcut.isRegistered()) {
        shortcutError_->hide();
    } else {
        shortcutError_->setText(
            "Registering " + description +
            " failed: another program already uses this combination. Choose another one.");
        shortcutError_->show();
    }
}

}  // namespace kestrine
