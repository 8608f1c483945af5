/*
 * Checks how a stored key code and modifier mask become a readable description and a system-wide
 * hot key. Preferences are read from a real file in a temporary home, while a recording service
 * notes each install, register, unregister and remove call in order and can be told to fail.
 * Presses and preference changes take effect only when the manual main queue is run, which lets
 * the tests look at the state before and after. The log is captured too, since each step of a
 * start reports its result there.
 */
#include "core/shortcut/GlobalShortcut.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "core/prefs/AppDefaults.h"
#include "core/prefs/Preferences.h"
#include "support/LogCapture.h"
#include "support/ManualMainQueue.h"
#include "support/RecordingHotKeyService.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

using Calls = std::vector<std::string>;

class GlobalShortcutTest : public ::testing::Test {
protected:
    // Preferences as the user's file holds them, opened the way the program opens it.
    AppDefaults& defaultsWith(const std::string& json) {
        // The shortcut was built on the AppDefaults that emplace is about to destroy, so it has to
        // go first. Its release calls land in hotKeys.calls when an earlier one was started.
        shortcut.reset();
        home.write(".config/kestrine/preferences.json", json);
        defaults.emplace(home.configDir() / "kestrine/preferences.json");
        shortcut.emplace(*defaults, queue, &hotKeys);
        return *defaults;
    }

    // Members are destroyed in reverse order: the shortcut goes first, then the defaults, and only
    // then the service and the queue it was given. Keep the shortcut last.
    test::TempHome home;
    test::ManualMainQueue queue;
    test::RecordingHotKeyService hotKeys;
    test::LogCapture log;
    std::optional<AppDefaults> defaults;
    std::optional<GlobalShortcut> shortcut;
};

TEST_F(GlobalShortcutTest, StoredPreferencesGiveTheDescriptionKeyAndMask) {
    struct Case {
        std::string stored;
        std::string description;
        std::string registration;
    };
    // The stored mask uses macOS flag bits, the registration Carbon ones: 1179648 is 0x120000,
    // Command (0x100000) plus Shift (0x20000), which becomes 0x100 + 0x200 = 0x300. The
    // description names the keys of a Linux keyboard, so Command reads Ctrl and Control reads
    // Super. A missing or unusable value falls back on its own: key 12 with a boolean mask keeps Q
    // and takes the default modifiers.
    const std::vector<Case> cases = {
        {"{}", "Ctrl+Shift+B", "register 11 0x300"},
        {R"({"shortcutKeyCode": 49, "shortcutModifiers": 1179648})", "Ctrl+Shift+Space", "register 49 0x300"},
        // Every modifier: the fixed order is Command, Shift, Option, Control.
        {R"({"shortcutKeyCode": 0, "shortcutModifiers": 1966080})", "Ctrl+Shift+Alt+Super+A",
         "register 0 0x1b00"},
        {R"({"shortcutKeyCode": 36, "shortcutModifiers": 262144})", "Super+Key(36)", "register 36 0x1000"},
        {R"({"shortcutKeyCode": 122, "shortcutModifiers": 524288})", "Alt+Key(122)", "register 122 0x800"},
        {R"({"shortcutModifiers": 0})", "B", "register 11 0x0"},
        // Bits other than the four modifiers (Caps Lock 0x10000, device bits) are ignored.
        {R"({"shortcutKeyCode": 45, "shortcutModifiers": 1638658})", "Ctrl+Alt+N", "register 45 0x900"},
        {R"({"shortcutModifiers": 18446744073709551615})", "Ctrl+Shift+Alt+Super+B", "register 11 0x1b00"},
        // Values of another kind fall back to the defaults.
        {R"({"shortcutKeyCode": "b", "shortcutModifiers": "cmd"})", "Ctrl+Shift+B", "register 11 0x300"},
        {R"({"shortcutKeyCode": 12.5, "shortcutModifiers": -262144})", "Ctrl+Shift+B", "register 11 0x300"},
        {R"({"shortcutKeyCode": true, "shortcutModifiers": 1179648.0})", "Ctrl+Shift+B", "register 11 0x300"},
        {R"({"shortcutKeyCode": 12, "shortcutModifiers": true})", "Ctrl+Shift+Q", "register 12 0x300"},
        {R"({"shortcutKeyCode": 200})", "Ctrl+Shift+Key(200)", "register 200 0x300"},
        {R"({"shortcutKeyCode": 4294967307})", "Ctrl+Shift+B", "register 11 0x300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        defaultsWith(c.stored);
        EXPECT_EQ(shortcut->shortcutDescription(), c.description);
        // From the second case on, defaultsWith has just released the previous case's hot key;
        // clearing drops those calls so that only this start is compared.
        hotKeys.calls.clear();
        shortcut->start();
        EXPECT_EQ(hotKeys.calls, (Calls{"install", c.registration}));
        // The log keeps growing over the cases, hence only its last line is checked.
        EXPECT_EQ(log.lines().back(), "RegisterEventHotKey(" + c.description + "): OK");
    }
}

TEST(GlobalShortcutNames, KeyNamesCoverLettersDigitsAndSpaceOnly) {
    const std::map<int, std::string> named = {
        {0, "A"},  {1, "S"},  {2, "D"},  {3, "F"},  {4, "H"},      {5, "G"},  {6, "Z"},  {7, "X"},
        {8, "C"},  {9, "V"},  {11, "B"}, {12, "Q"}, {13, "W"},     {14, "E"}, {15, "R"}, {16, "Y"},
        {17, "T"}, {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"},     {22, "6"}, {23, "5"}, {25, "9"},
        {26, "7"}, {28, "8"}, {29, "0"}, {31, "O"}, {32, "U"},     {34, "I"}, {35, "P"}, {37, "L"},
        {38, "J"}, {40, "K"}, {45, "N"}, {46, "M"}, {49, "Space"},
    };
    // The range runs one past each end of 0 to 127, and codes in the gaps, such as 10, must give
    // "Key(10)".
    for (int code = -1; code <= 128; ++code) {
        const auto it = named.find(code);
        EXPECT_EQ(GlobalShortcut::keyName(code),
                  it != named.end() ? it->second : "Key(" + std::to_string(code) + ")")
            << code;
    }
}

TEST(GlobalShortcutNames, CarbonMaskTakesTheFourModifierBitsOnly) {
    const std::vector<std::pair<std::uint64_t, std::uint32_t>> cases = {
        {0x20000, 0x0200},   // Shift
        {0x40000, 0x1000},   // Control
        {0x80000, 0x0800},   // Option
        {0x100000, 0x0100},  // Command
        {0x1E0000, 0x1B00},  // all four
        {0x0, 0x0},
        {~std::uint64_t{0x1E0000}, 0x0},  // Caps Lock, Function, numeric pad, device bits…
    };
    // Each flag is translated separately and the results combined: 0x0200 + 0x1000 + 0x0800 +
    // 0x0100 = 0x1B00 for all four.
    for (const auto& [flags, mask] : cases)
        EXPECT_EQ(GlobalShortcut::carbonModifiers(flags), mask) << std::hex << flags;
}

TEST_F(GlobalShortcutTest, StartReportsEachStepAndReleasesOnlyWhatItHolds) {
    defaultsWith("{}");
    hotKeys.registerStatus = 10;  // another program holds the combination
    // The handler goes in before the key is registered, and a refused registration leaves it in
    // place, so the next start has a handler to remove but nothing to unregister.
    shortcut->start();
    EXPECT_EQ(log.lines(),
              (Calls{"InstallEventHandler: OK", "RegisterEventHotKey(Ctrl+Shift+B): failed (10)"}));
    EXPECT_FALSE(shortcut->isRegistered());

    // The next start tries again; a registration that failed is not unregistered.
    hotKeys.registerStatus = 0;
    shortcut->start();
    EXPECT_TRUE(shortcut->isRegistered());
    // Starting while registered first releases the key, then the handler, and sets both up again.
    shortcut->start();
    EXPECT_EQ(hotKeys.calls, (Calls{"install", "register 11 0x300",            //
                                    "remove", "install", "register 11 0x300",  //
                                    "unregister", "remove", "install", "register 11 0x300"}));

    // A handler that could not be installed is not removed; the registration is still tried.
    hotKeys.calls.clear();
    hotKeys.installStatus = -50;
    shortcut->start();
    // The first start still releases the good handler of the earlier run; this second one finds
    // only a registration to release, so "remove" is absent from its calls.
    shortcut->start();
    EXPECT_EQ(hotKeys.calls, (Calls{"unregister", "remove", "install", "register 11 0x300",  //
                                    "unregister", "install", "register 11 0x300"}));
    EXPECT_EQ(log.lines().at(log.lines().size() - 2), "InstallEventHandler: failed (-50)");

    hotKeys.calls.clear();
    // Destruction follows the same rule as a restart: the last install failed, which leaves just
    // the registration to give back.
    shortcut.reset();
    EXPECT_EQ(hotKeys.calls, (Calls{"unregister"}));
}

TEST_F(GlobalShortcutTest, APressRunsTheTriggerOnTheMainQueueOnly) {
    defaultsWith("{}");
    int triggered = 0;
    shortcut->onTrigger = [&] { ++triggered; };
    shortcut->start();

    hotKeys.press();
    EXPECT_EQ(triggered, 0) << "the system's key handling must never run the toggle itself";
    queue.runPending();
    EXPECT_EQ(triggered, 1);

    // A press still queued when the shortcut goes away does nothing.
    hotKeys.press();
    shortcut.reset();
    queue.runPending();
    EXPECT_EQ(triggered, 1);
    hotKeys.press();  // the handler was removed with the shortcut
    queue.runPending();
    EXPECT_EQ(triggered, 1);
}

TEST_F(GlobalShortcutTest, ANewCombinationInThePreferencesIsRegisteredOnceBothPartsAreStored) {
    AppDefaults& prefs = defaultsWith("{}");
    prefs.set(prefs::shortcutKeyCode.key, 3);
    queue.runPending();
    EXPECT_TRUE(hotKeys.calls.empty()) << "nothing is grabbed before the app starts the shortcut";

    shortcut->start();
    hotKeys.calls.clear();
    // Key and modifiers are stored by separate calls, and acting on the first would grab Space
    // with the old modifiers. The work waits for the queue, so three changes, one of them
    // unrelated, end in a single registration: 0x140000 is Command plus Control, giving 0x0100 +
    // 0x1000 = 0x1100.
    prefs.set(prefs::shortcutKeyCode.key, 49);
    prefs.set(prefs::shortcutModifiers.key, static_cast<std::int64_t>(0x140000));
    prefs.set("isMuted", true);
    EXPECT_TRUE(hotKeys.calls.empty());
    queue.runPending();
    EXPECT_EQ(hotKeys.calls, (Calls{"unregister", "remove", "install", "register 49 0x1100"}));
    EXPECT_EQ(log.lines().back(), "RegisterEventHotKey(Ctrl+Super+Space): OK");

    hotKeys.calls.clear();
    // Removing a preference counts as a change as well: the modifiers return to the default 0x300
    // while the stored key 49 stays.
    prefs.remove(prefs::shortcutModifiers.key);
    queue.runPending();
    EXPECT_EQ(hotKeys.calls, (Calls{"unregister", "remove", "install", "register 49 0x300"}));
}

TEST(GlobalShortcutWithoutGrabs, StartOnlySaysHowToBindTheToggleCommand) {
    test::TempHome home;
    test::ManualMainQueue queue;
    test::LogCapture log;
    AppDefaults defaults(home.path() / "preferences.json");
    // A null service means that hot keys can't be grabbed. Start then logs a single hint and
    // registers nothing, yet the description still comes from the preferences.
    GlobalShortcut shortcut(defaults, queue, nullptr);
    shortcut.start();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("kestrine toggle"), std::string::npos) << log.lines()[0];
    EXPECT_FALSE(shortcut.isRegistered());
    EXPECT_EQ(shortcut.shortcutDescription(), "Ctrl+Shift+B");
}

}  // namespace
}  // namespace kestrine
