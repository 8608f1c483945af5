/*
 * Works the settings window and the first-run card through their own buttons, fields and keys,
 * then checks the labels, the stored preferences and the files they leave behind. Both fixtures
 * build on StoreEnvironment, whose `home`, `defaults`, `store` and `queue` are shared by the views
 * and the tests. A settings file that does not parse makes an installer fail, and replacing it
 * with `{}` lets the next attempt succeed. Delayed changes are brought about by moving the queue
 * with `runPending` or `advance`, not by waiting. The helpers of the settings fixture search the
 * tab that is showing, so `open` has to come before them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "core/models/PendingRequest.h"
#include "core/panel/PanelActions.h"
#include "core/prefs/BodyStyleSettings.h"
#include "core/prefs/Preferences.h"
#include "core/setup/HookInstaller.h"
#include "core/setup/StatuslineInstaller.h"
#include "core/shortcut/GlobalShortcut.h"
#include "gui/panel/ContentView.h"
#include "gui/panel/PanelKeyFilter.h"
#include "gui/panel/PanelOverlay.h"
#include "gui/panel/RequestDetailView.h"
#include "gui/settings/AppearanceSettingsTab.h"
#include "gui/settings/GeneralSettingsTab.h"
#include "gui/settings/InlineColorPicker.h"
#include "gui/settings/SettingsContainerView.h"
#include "gui/settings/SettingsSectionCard.h"
#include "gui/settings/SettingsWindowController.h"
#include "gui/settings/SetupOverlayView.h"
#include "gui/settings/ShortcutRecorder.h"
#include "gui/settings/StatusRow.h"
#include "gui/settings/SwatchButton.h"
#include "gui/settings/VersionFooter.h"
#include "gui/style/StyledLabel.h"
#include "support/QuietAgentTerminal.h"
#include "support/RecordingHotKeyService.h"
#include "support/StoreEnvironment.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;

// A settings file Claude Code's installers refuse to touch: it exists and does not parse.
constexpr const char* kBrokenSettings = "{ not json";

// The environment is a base class, so its store, defaults and queue are built before the members
// below, which take them, and are destroyed after them.
class SettingsViewsTest : public ::testing::Test, protected test::StoreEnvironment {
protected:
    BodyStyleSettings bodyStyle{defaults};
    test::RecordingHotKeyService hotKeys;
    GlobalShortcut shortcut{defaults, queue, &hotKeys};
    // Members are built in the order they are declared: the context is given `bodyStyle` and
    // `shortcut`, and the controller is given the context. Moving one up would hand over an object
    // that does not exist yet.
    SettingsContext context{
        store, defaults, bodyStyle, sounds, queue, &shortcut, "/opt/Kestrine/bin/kestrine"};
    SettingsWindowController controller{context};

    void SetUp() override { shortcut.start(); }

    // Shows the window first, since the container is reached through the controller. Leaving a tab
    // and opening it again also counts as showing it anew, which some tests use to clear messages.
    SettingsContainerView& open(int tab) {
        controller.showSettings();
        controller.container()->selectTab(tab);
        return *controller.container();
    }
    // Looked up on each call, so the helpers follow the tab after `open`. Widgets fetched earlier
    // belong to the tab that was showing then.
    QWidget* tab() const { return controller.container()->currentTab(); }

    template <typename T = QWidget>
    T* child(const QString& name) const {
        T* found = tab()->findChild<T*>(name);
        // An ASSERT cannot be used in a function that returns a value. A wrong name is reported
        // here, and the caller still gets null.
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Matches the whole text, so "Install" in the confirmation is not taken for "Install Hooks".
    // Visibility is judged up to the tab, so a button the tab has hidden is passed over.
    QPushButton* button(const QString& text) const {
        for (auto* candidate : tab()->findChildren<QPushButton*>())
            if (candidate->text() == text && candidate->isVisibleTo(tab()))
                return candidate;
        ADD_FAILURE() << "no visible button " << text.toStdString();
        return nullptr;
    }
    // Returns an empty string for a hidden label even if it still holds an old text, so `isEmpty`
    // means that the user sees no message.
    QString shown(const QString& name) const {
        auto* label = child<StyledLabel>(name);
        return label && label->isVisibleTo(tab()) ? label->text() : QString();
    }
    // Each section is found by its object name, and its first status row speaks for it.
    QString status(const QString& section) const {
        return child<QWidget>(section)->findChild<StatusRow*>()->text();
    }
    // Answers the confirmation the tab put up.
    void confirm(const QString& answer) {
        // The box hangs below the tab under a fixed name. The click that put it up has already
        // returned by now, so the answer can be given from the test itself.
        auto* box = tab()->findChild<QMessageBox*>("confirmation");
        // Leaves just this helper: the test that called it carries on after the failure.
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* candidate : box->buttons())
            if (candidate->text() == answer)
                candidate->click();
        // Lets anything the answer posted to the event loop run before the test looks at the
        // result.
        QApplication::processEvents();
    }
    // Sends the event straight to the target, so neither window focus nor a real keyboard matters.
    // The keysym goes in as the native virtual key, next to Qt's own key code, and the scan code
    // and native modifiers stay 0.
    void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers, quint32 keysym) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, 0, keysym, 0);
        QApplication::sendEvent(target, &event);
    }
};

TEST_F(SettingsViewsTest, OneWindowKeptAndReopenedOnTheTabItShowed) {
    controller.showSettings();
    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Kestrine Settings");
    EXPECT_EQ(window->size(), QSize(600, 640));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // Asking again while the window is open must not build a second one.
    controller.showSettings();
    EXPECT_EQ(controller.window(), window);

    controller.container()->selectTab(3);
    // Closing hides the window and does not destroy it, so the pointer stays valid and the chosen
    // tab is still there on the next showing.
    window->close();
    EXPECT_FALSE(window->isVisible());
    controller.showSettings();
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controller.container()->selectedTab(), 3);
    EXPECT_EQ(tab()->objectName(), "miscellaneousTab");
}

TEST_F(SettingsViewsTest, TabsAndTheirSectionsInOrder) {
    QStringList titles;
    for (const auto& each : SettingsContainerView::tabs())
        titles << each.title;
    EXPECT_EQ(titles, QStringList({"General", "Notifications", "Appearance", "Miscellaneous"}));

    // Cards are listed in the order `findChildren` meets them in the object tree, and are compared
    // by accessible name. A section added, renamed or moved has to be changed here as well.
    const std::vector<QStringList> sections = {
        {"Claude Code Hooks", "Auto Mode", "Global Shortcut", "Launch at Login"},
        {"Notification Sound", "Mute", "Tool Errors", "Desktop Notifications"},
        {"Panel Position", "Notification Style"},
        {"Status Line"},
    };
    for (int index = 0; index < 4; ++index) {
        open(index);
        QStringList found;
        for (auto* card : tab()->findChildren<SettingsSectionCard*>())
            found << card->accessibleName();
        EXPECT_EQ(found, sections[index]) << "tab " << index;
        auto* footer = tab()->findChild<VersionFooter*>();
        ASSERT_NE(footer, nullptr);
        EXPECT_EQ(VersionFooter::text(), "Kestrine v1.9.12 (42)");
    }
}

TEST_F(SettingsViewsTest, HookInstallAsksFirstShowsFailureThenSuccessForThreeSeconds) {
    home.write(".claude/settings.json", kBrokenSettings);
    open(0);
    EXPECT_EQ(status("hooksSection"), "Hooks not installed");

    button("Install Hooks")->click();
    confirm("Cancel");
    // Cancelling must leave the file as it was and raise no error.
    EXPECT_EQ(home.read(".claude/settings.json"), kBrokenSettings);
    EXPECT_TRUE(shown("hookError").isEmpty());

    button("Install Hooks")->click();
    confirm("Install");
    // After a failed install the error shows, the status stays as it was and the user's file is
    // kept unchanged, character for character.
    EXPECT_FALSE(shown("hookError").isEmpty());
    EXPECT_EQ(status("hooksSection"), "Hooks not installed");
    EXPECT_TRUE(shown("hookSuccess").isEmpty());
    EXPECT_EQ(home.read(".claude/settings.json"), kBrokenSettings);

    // Now the file parses. The same button must succeed and take the earlier error away.
    home.write(".claude/settings.json", "{}");
    button("Install Hooks")->click();
    confirm("Install");
    EXPECT_TRUE(HookInstaller::isInstalled());
    EXPECT_EQ(status("hooksSection"), "Hooks installed");
    EXPECT_TRUE(shown("hookError").isEmpty());
    EXPECT_EQ(shown("hookSuccess"), "Done! Changes apply to new Claude Code sessions.");
    // 2900 ms and then 100 ms make exactly the three seconds: the message still stands at the
    // first check and is gone at the second.
    queue.advance(2900ms);
    EXPECT_FALSE(shown("hookSuccess").isEmpty());
    queue.advance(100ms);
    EXPECT_TRUE(shown("hookSuccess").isEmpty());

    // Removal asks nothing.
    button("Remove Hooks")->click();
    EXPECT_EQ(tab()->findChild<QMessageBox*>("confirmation"), nullptr);
    EXPECT_FALSE(HookInstaller::isInstalled());
    EXPECT_EQ(status("hooksSection"), "Hooks not installed");
}

TEST_F(SettingsViewsTest, TheHookPortIsAPreferenceAndInstalledHooksMoveWithIt) {
    // Installed before the tab opens, so the section starts out in the installed state for port
    // 19485.
    ASSERT_TRUE(HookInstaller::install(19485).ok());
    open(0);
    auto* port = child<QSpinBox>("hookPort");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->value(), 19485);
    EXPECT_EQ(status("hooksSection"), "Hooks installed");

    // Changing the field is enough, with no button to press: the preference and the installed
    // hooks both move to 20000.
    port->setValue(20000);
    EXPECT_EQ(defaults.integerValue("hookPort"), 20000);
    EXPECT_EQ(HookInstaller::state(20000), HookInstaller::State::current);
    // Searches the whole file for the old port, since entries added for 20000 beside the old ones
    // would still look installed.
    EXPECT_EQ(home.read(".claude/settings.json").find("19485"), std::string::npos) << "no entry left behind";
    EXPECT_EQ(status("hooksSection"), "Hooks installed");

    // Removed: only the preference follows the field.
    button("Remove Hooks")->click();
    // With the hooks removed, a new port must not bring them back, so the state for 20100 is
    // absent although the preference is stored.
    port->setValue(20100);
    EXPECT_EQ(defaults.integerValue("hookPort"), 20100);
    EXPECT_EQ(HookInstaller::state(20100), HookInstaller::State::absent);
}

TEST_F(SettingsViewsTest, FailedAutoModeChangePutsTheSwitchBack) {
    home.write(".claude/settings.local.json", kBrokenSettings);
    open(0);
    auto* toggle = child<QWidget>("autoModeSection")->findChild<QCheckBox*>();
    // The click turns the switch on, the write fails on the broken file, and the switch has to go
    // back to off. Otherwise it would claim a mode that is not set.
    toggle->click();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(status("autoModeSection"), "Auto mode disabled");
    EXPECT_FALSE(shown("autoModeError").isEmpty());
    EXPECT_EQ(home.read(".claude/settings.local.json"), kBrokenSettings);

    // With a file that parses, the same click holds and also clears the error left from the failed
    // try.
    home.write(".claude/settings.local.json", "{}");
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(status("autoModeSection"), "Auto mode enabled");
    EXPECT_TRUE(shown("autoModeError").isEmpty());
}

TEST_F(SettingsViewsTest, LaunchAtLoginWritesTheEntryAndRevertsWhenItCannot) {
    open(0);
    auto* toggle = child<QWidget>("launchAtLoginSection")->findChild<QCheckBox*>();
    EXPECT_FALSE(toggle->isChecked());
    toggle->click();
    // The switch stands for the existence of this file: turning it on creates the file and turning
    // it off removes it.
    const auto entry = home.configDir() / "autostart" / "kestrine.desktop";
    EXPECT_TRUE(std::filesystem::exists(entry));
    toggle->click();
    EXPECT_FALSE(std::filesystem::exists(entry));

    // A file where the folder should be: nothing can be written below it.
    std::filesystem::remove_all(home.configDir() / "autostart");
    // The folder was removed first so that its name is free for an empty file.
    home.write(".config/autostart", "");
    toggle->click();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(shown("launchAtLoginError").isEmpty());
}

TEST_F(SettingsViewsTest, RecorderTakesOnlyCtrlOrSuperCombinationsAndReRegisters) {
    open(0);
    auto* change = child<QPushButton>("changeShortcut");
    EXPECT_EQ(child<StyledLabel>("shortcutLabel")->text(), "Ctrl+Shift+B");
    change->click();
    // The button and hint change once the queue has run, not within the click itself.
    queue.runPending();
    EXPECT_EQ(change->text(), "Press new shortcut...");
    EXPECT_FALSE(change->isEnabled());
    EXPECT_FALSE(shown("recordingHint").isEmpty());

    // The cast holds because tab 0 is the general tab. A different tab order would make it
    // invalid.
    ShortcutRecorder* recorder = static_cast<GeneralSettingsTab*>(tab())->recorder();
    // Neither Escape nor Shift+Alt+A contains Ctrl or Super, so both are passed over. The recorder
    // keeps waiting and nothing is stored.
    press(recorder, Qt::Key_Escape, Qt::NoModifier, 0xff1b);
    press(recorder, Qt::Key_A, Qt::ShiftModifier | Qt::AltModifier, 'A');
    queue.runPending();
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_FALSE(defaults.hasValue(prefs::shortcutKeyCode.key));

    // Drops the calls made so far, so the registration found below can only come from the new
    // combination.
    hotKeys.calls.clear();
    press(recorder, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, 'K');
    EXPECT_EQ(defaults.integerValue(prefs::shortcutKeyCode.key), 40);
    // One combination in two forms: the preference holds the modifiers as 0x120000, while the hot
    // key service is given 0x300. The key code 40 is the same in both.
    EXPECT_EQ(defaults.integerValue(prefs::shortcutModifiers.key), 0x120000);
    EXPECT_EQ(child<StyledLabel>("shortcutLabel")->text(), "Ctrl+Shift+K");
    EXPECT_NE(std::find(hotKeys.calls.begin(), hotKeys.calls.end(), "register 40 0x300"),
              hotKeys.calls.end());
    queue.runPending();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(change->text(), "Change");
    EXPECT_TRUE(change->isEnabled());
    EXPECT_TRUE(shown("shortcutError").isEmpty());

    // A combination another program holds is said to have failed.
    hotKeys.registerStatus = 10;
    change->click();
    queue.runPending();
    press(recorder, Qt::Key_Space, Qt::MetaModifier | Qt::AltModifier, ' ');
    EXPECT_EQ(child<StyledLabel>("shortcutLabel")->text(), "Alt+Super+Space");
    EXPECT_TRUE(shown("shortcutError").contains("failed"));

    // Not recording, a key is not taken.
    queue.runPending();
    // Built by hand and not through `press`, because the test needs the event afterwards to see
    // whether it was accepted.
    QKeyEvent event(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier, 0, 'L', 0);
    QApplication::sendEvent(recorder, &event);
    EXPECT_FALSE(event.isAccepted());
}

TEST_F(SettingsViewsTest, SwitchingTabsDropsARecordingAndMessages) {
    home.write(".claude/settings.local.json", kBrokenSettings);
    open(0);
    child<QWidget>("autoModeSection")->findChild<QCheckBox*>()->click();
    // Leaves two things open at once, an error message and a running recording. Both have to be
    // gone after the way to tab 1 and back.
    child<QPushButton>("changeShortcut")->click();
    open(1);
    open(0);
    EXPECT_TRUE(shown("autoModeError").isEmpty());
    EXPECT_FALSE(static_cast<GeneralSettingsTab*>(tab())->recorder()->isRecording());
    EXPECT_EQ(child<QPushButton>("changeShortcut")->text(), "Change");
}

TEST_F(SettingsViewsTest, NotificationChoicesAreStoredAndTheSoundPreviewedEvenWhenMuted) {
    open(1);
    auto* sound = child<QComboBox>("soundPicker");
    EXPECT_EQ(sound->currentText(), "Purr");
    EXPECT_EQ(sound->count(), 13);
    auto* mute = child<QCheckBox>("muteToggle");
    // Muted first, so the sound played below shows that a preview ignores the mute.
    mute->click();
    EXPECT_TRUE(store.isMuted());
    sound->setCurrentText("Glass");
    EXPECT_EQ(defaults.stringValue("notificationSound"), "Glass");
    // Comparing the whole list also checks that the choice played once and that nothing else
    // played before it.
    EXPECT_EQ(sounds.played, std::vector<std::string>{"Glass"});
    // Changed in the store and not through the checkbox, so the view has to follow changes made
    // elsewhere.
    store.setMuted(false);
    EXPECT_FALSE(mute->isChecked());

    auto* toolErrors = child<QCheckBox>("toolErrorsToggle");
    EXPECT_TRUE(toolErrors->isChecked());
    toolErrors->click();
    EXPECT_FALSE(defaults.boolValue("toolErrorNotificationsEnabled"));
    auto* banners = child<QCheckBox>("desktopNotificationsToggle");
    EXPECT_EQ(banners->text(), "Enable Desktop Notifications");
    EXPECT_FALSE(banners->isChecked());
    banners->click();
    // The stored key says macOS although the label says desktop. It must match exactly, or a
    // choice made earlier would no longer be found.
    EXPECT_TRUE(defaults.boolValue("macOSNotificationsEnabled"));

    // Coming back to the tab must show what was stored and not the defaults.
    open(0);
    open(1);
    EXPECT_EQ(child<QComboBox>("soundPicker")->currentText(), "Glass");
    EXPECT_FALSE(child<QCheckBox>("toolErrorsToggle")->isChecked());
}

TEST_F(SettingsViewsTest, StatusLineErrorStaysAfterALaterSuccessUntilTheTabIsShownAnew) {
    home.write(".claude/settings.json", kBrokenSettings);
    open(3);
    EXPECT_EQ(status("statusLineSection"), "Status line not configured");
    button("Install Status Line")->click();
    confirm("Install");
    EXPECT_FALSE(shown("statusLineError").isEmpty());

    home.write(".claude/settings.json", "{}");
    button("Install Status Line")->click();
    confirm("Install");
    EXPECT_TRUE(StatuslineInstaller::isInstalled());
    EXPECT_EQ(status("statusLineSection"), "Status line active");
    // A success does not clear the earlier error in this section, unlike in the hooks section,
    // where it does.
    EXPECT_FALSE(shown("statusLineError").isEmpty());
    // Leaving the tab and returning to it is what clears the error. The status line itself stays
    // installed, as the Remove button shows.
    open(0);
    open(3);
    EXPECT_TRUE(shown("statusLineError").isEmpty());
    button("Remove Status Line")->click();
    EXPECT_EQ(status("statusLineSection"), "Status line not configured");
}

TEST_F(SettingsViewsTest, PanelPositionAndWidth) {
    open(2);
    auto* row = child<QWidget>("widthRow");
    auto* slider = child<QSlider>("widthSlider");
    // The four buttons share one object name and are told apart by order: 0 is the menu bar, 1 is
    // left and 3 is fullscreen.
    auto positions = tab()->findChildren<QToolButton*>("position");
    ASSERT_EQ(positions.size(), 4);
    EXPECT_EQ(positions[0]->text(), "Menu Bar");
    EXPECT_TRUE(positions[0]->isChecked());

    positions[3]->click();
    EXPECT_EQ(bodyStyle.panelPosition(), BodyStyleSettings::PanelPosition::fullscreen);
    // A fullscreen panel has no width to choose, so the row is disabled until another position is
    // picked.
    EXPECT_FALSE(row->isEnabled());
    positions[1]->click();
    EXPECT_EQ(defaults.stringValue("panelPosition"), "left");
    EXPECT_TRUE(row->isEnabled());

    // One step goes from the default 900 to 950. The two actions after it give the ends of the
    // range, 1400 and 500, and each change is stored at once.
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bodyStyle.panelWidth(), 950);
    EXPECT_EQ(child<StyledLabel>("widthText")->text(), "950pt");
    slider->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(bodyStyle.panelWidth(), 1400);
    slider->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(bodyStyle.panelWidth(), 500);
    child<QToolButton>("resetWidth")->click();
    EXPECT_EQ(bodyStyle.panelWidth(), 900);
    EXPECT_EQ(defaults.numberValue("panelWidth"), 900.0);
    EXPECT_EQ(child<StyledLabel>("widthText")->text(), "900pt");
}

TEST_F(SettingsViewsTest, ColourPickersSwatchesHexEntryAndReset) {
    open(2);
    // Found in the order they were created: the background colour first, then the font colour.
    auto pickers = tab()->findChildren<InlineColorPicker*>();
    ASSERT_EQ(pickers.size(), 2);
    InlineColorPicker* background = pickers[0];
    EXPECT_TRUE(background->showsAuto());
    auto swatches = background->findChildren<SwatchButton*>();
    ASSERT_EQ(swatches.size(), 14);

    swatches[3]->click();  // red
    EXPECT_FALSE(background->showsAuto());
    // Taken from the preset itself, so a changed shade of red does not break the test, while a
    // swatch wired to the wrong preset does.
    const std::string red = *InlineColorPicker::presets()[3].toHex();
    EXPECT_EQ(defaults.stringValue("bodyBackgroundColor"), red);
    swatches[13]->click();  // the faint grey keeps its alpha
    // Eight digits, of which the last two are the alpha: 0F is 15 of 255, about 6 percent.
    // Dropping them would turn a faint grey into a solid one.
    EXPECT_EQ(defaults.stringValue("bodyBackgroundColor"), "7F7F7F0F");

    background->findChild<QToolButton*>("resetColor")->click();
    EXPECT_TRUE(background->showsAuto());
    // Automatic is stored as no value at all, not as a colour.
    EXPECT_FALSE(defaults.hasValue("bodyBackgroundColor"));

    InlineColorPicker* fontColor = pickers[1];
    fontColor->findChildren<SwatchButton*>()[1]->click();  // white
    fontColor->toggleHex();
    QLineEdit* hex = fontColor->hexField();
    EXPECT_EQ(hex->text(), "FFFFFF");
    // The cases run in order on one field, and a rejected entry leaves the value of the one
    // before. `1234` has the wrong length and `zzzzzz` is not hexadecimal, so both keep
    // `1E1E1E80`. Accepted values are stored in capitals and without the `#`.
    const struct {
        const char* typed;
        std::optional<std::string> stored;
    } cases[] = {
        {"00ff00", "00FF00"}, {"#1E1E1E80", "1E1E1E80"}, {"1234", "1E1E1E80"}, {"zzzzzz", "1E1E1E80"}};
    for (const auto& each : cases) {
        hex->setText(each.typed);
        QTest::keyClick(hex, Qt::Key_Return);
        EXPECT_EQ(defaults.stringValue("bodyFontColor"), each.stored) << each.typed;
        // The field keeps the text as typed, even when it was rejected, so the user can correct
        // it.
        EXPECT_EQ(hex->text(), each.typed);
    }
}

TEST_F(SettingsViewsTest, FontAppearanceAndPreview) {
    open(2);
    auto* font = child<QComboBox>("fontPicker");
    EXPECT_EQ(font->count(), 8);
    EXPECT_EQ(font->currentIndex(), 0);
    font->setCurrentIndex(1);
    // The preference holds the font's technical name, while the picker shows a readable one.
    EXPECT_EQ(defaults.stringValue("bodyFontName"), "SFMono-Regular");
    EXPECT_TRUE(font->currentText().startsWith("SF Mono"));
    auto* preview = child<QLabel>("previewText");
    EXPECT_EQ(preview->text(), "The quick brown fox jumps over the lazy dog.");
    // This machine has no SF Mono: the preview stands a fixed-pitch font in for it.
    EXPECT_TRUE(QFontInfo(preview->font()).fixedPitch());
    child<QToolButton>("resetFont")->click();
    EXPECT_FALSE(defaults.hasValue("bodyFontName"));
    EXPECT_EQ(font->currentIndex(), 0);

    std::vector<BodyStyleSettings::Appearance> applied;
    // The callback refers to the local `applied`, so no appearance may be set after the test body
    // ends.
    bodyStyle.setAppearanceApplier([&](BodyStyleSettings::Appearance each) { applied.push_back(each); });
    child<QComboBox>("appearancePicker")->setCurrentIndex(2);
    EXPECT_EQ(defaults.stringValue("appAppearance"), "dark");
    EXPECT_EQ(applied.back(), BodyStyleSettings::Appearance::dark);

    // Set on the shared settings and not through a picker: the preview has to follow by itself.
    // The parts run from 0 to 1, so a red of 1 becomes 255.
    bodyStyle.setCustomFontColor(Color{1, 0, 0, 1});
    EXPECT_EQ(preview->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

// The first-run card over the panel.
class SetupOverlayTest : public ::testing::Test, protected test::StoreEnvironment {
protected:
    BodyStyleSettings bodyStyle{defaults};
    test::QuietAgentTerminal terminal;
    PanelActions actions{store, queue, [] {}, terminal};

    // Builds a new panel on the same store and preferences, so a second call acts like the next
    // start of the program. `contentShown` is where the panel decides whether the card is needed.
    std::unique_ptr<ContentView> panel() {
        auto view = std::make_unique<ContentView>(actions, queue, bodyStyle);
        view->resize(900, 650);
        view->contentShown();
        return view;
    }
    // Gives null when no card is up. The pointer is good only while the card is: skipping or a
    // successful install takes it away.
    static SetupOverlayView* card(ContentView& view) {
        return view.setupOverlay() ? static_cast<SetupOverlayView*>(view.setupOverlay()->card()) : nullptr;
    }
};

TEST_F(SetupOverlayTest, SkipHidesTheCardForGood) {
    auto view = panel();
    SetupOverlayView* setup = card(*view);
    ASSERT_NE(setup, nullptr);
    // While the card is up, the panel leaves Return alone, so a key press cannot answer anything
    // beneath it.
    EXPECT_FALSE(view->handleKey(PanelKey::returnKey));
    setup->skipButton()->click();
    EXPECT_EQ(view->setupOverlay(), nullptr);
    EXPECT_TRUE(defaults.boolValue("hasCompletedSetup"));
    EXPECT_FALSE(HookInstaller::isInstalled());
    // A fresh panel with the same preferences stands for the next start, where the card must stay
    // away although no hooks are installed.
    EXPECT_EQ(card(*panel()), nullptr);
}

TEST_F(SetupOverlayTest, FailedInstallKeepsTheCardWithItsErrorUntilOneSucceeds) {
    home.write(".claude/settings.json", kBrokenSettings);
    auto view = panel();
    SetupOverlayView* setup = card(*view);
    ASSERT_NE(setup, nullptr);
    // Installs straight away, without the confirmation that the settings tab asks for.
    setup->installButton()->click();
    EXPECT_FALSE(setup->errorText().isEmpty());
    EXPECT_NE(view->setupOverlay(), nullptr);
    // No value at all is recorded, so the card would be offered again at the next start.
    EXPECT_FALSE(defaults.hasValue("hasCompletedSetup"));

    home.write(".claude/settings.json", "{}");
    // The same card is used for the second try, so a failure must leave its button working.
    setup->installButton()->click();
    EXPECT_EQ(view->setupOverlay(), nullptr);
    EXPECT_TRUE(HookInstaller::isInstalled());
    EXPECT_TRUE(defaults.boolValue("hasCompletedSetup"));
}

TEST_F(SetupOverlayTest, HooksInstalledElsewhereRecordTheSetupWithoutTheCard) {
    auto view = panel();
    ASSERT_NE(card(*view), nullptr);
    // Installed behind the panel's back. The panel notices when `contentShown` is called again.
    ASSERT_TRUE(HookInstaller::install());
    view->contentShown();
    EXPECT_EQ(view->setupOverlay(), nullptr);
    EXPECT_TRUE(defaults.boolValue("hasCompletedSetup"));

    // The hooks stay installed and just the record of the setup is removed. The installed hooks
    // alone must keep the card away, and the record is written again.
    defaults.remove("hasCompletedSetup");
    auto again = panel();
    EXPECT_EQ(card(*again), nullptr);
    EXPECT_TRUE(defaults.boolValue("hasCompletedSetup"));
}

TEST_F(SetupOverlayTest, ARequestThatArrivesUnderTheCardSendsItAwayAndShows) {
    // Hooks written by hand are not what the installer recognises, yet a request that carried the
    // token proves they work: the card must not stand between the user and it.
    auto view = panel();
    ASSERT_NE(card(*view), nullptr);
    std::vector<std::string> answers;
    // Adding the request to the store is enough to send the card away, without another
    // `contentShown`. The callback collects each answer so that they can be counted below.
    store.addRequest(std::make_shared<PendingRequest>(
        "r1", "s1", "/w/api", "Bash",
        std::map<std::string, AnyCodable>{{"command", *AnyCodable::decode("ls")}}, "", std::nullopt,
        queue.now(), [&answers](const HookResponse& response) { answers.push_back(response.json); }));
    EXPECT_EQ(view->setupOverlay(), nullptr);
    EXPECT_TRUE(defaults.boolValue("hasCompletedSetup"));
    // `qobject_cast` gives null if the panel is showing some other view, so this also checks that
    // the request itself is in front.
    auto* request = qobject_cast<RequestDetailView*>(view->detail());
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(view->handleKey(PanelKey::returnKey)) << "the panel's keys reach the request again";
    // Return must answer the request exactly once, and with a permission.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_NE(answers[0].find("allow"), std::string::npos);
    EXPECT_EQ(card(*panel()), nullptr) << "and the card does not come back";
}

TEST_F(SetupOverlayTest, BoldPartsLoseTheirAsterisksAndOtherMarkupIsEscaped) {
    // Tags already in the text come out escaped, while the pair of asterisks becomes a real tag.
    // Escaping has to come before the bold tags are put in, or those would be escaped as well.
    EXPECT_EQ(SetupOverlayView::boldMarkup("uses **Claude Code hooks** to <b>x</b>"),
              "uses <b>Claude Code hooks</b> to &lt;b&gt;x&lt;/b&gt;");
}

}  // namespace
}  // namespace kestrine
