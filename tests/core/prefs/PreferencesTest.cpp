#include "core/prefs/Preferences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "PreferencesFileTest.h"

namespace kestrine {
namespace {

// Each declared preference read from files users may already have: a value of its kind is taken;
// an absent key, a value of another kind and a number outside the range read as the declaration
// says, exactly as the program has always read them.
class PreferencesTest : public test::PreferencesFileTest {
protected:
    // The file holding `stored` (JSON text) under `key`, or nothing when `stored` is null.
    AppDefaults& fileWith(const char* key, const char* stored) {
        return defaultsWith(stored ? "{\"" + std::string(key) + "\": " + stored + "}" : std::string("{}"));
    }
};

TEST_F(PreferencesTest, BooleansTakeBooleansAndNumbersAndAnyOtherKindIsFalse) {
    struct Declared {
        const Preference<bool>& preference;
        bool whenAbsent;
    };
    const Declared declared[] = {
        {prefs::isMuted, false},
        {prefs::toolErrorNotificationsEnabled, true},
        {prefs::macOSNotificationsEnabled, false},
        {prefs::hasCompletedSetup, false},
    };
    struct Case {
        const char* stored;
        std::optional<bool> expected;  // none: the default
    };
    const Case cases[] = {
        {nullptr, std::nullopt}, {"true", true},      {"false", false}, {"0", false},
        {"-0.5", true},          {"\"true\"", false}, {"null", false},  {"[true]", false},
    };
    for (const Declared& each : declared) {
        for (const Case& c : cases) {
            const AppDefaults& defaults = fileWith(each.preference.key, c.stored);
            EXPECT_EQ(defaults.get(each.preference), c.expected.value_or(each.whenAbsent))
                << each.preference.key << " = " << (c.stored ? c.stored : "(absent)");
        }
    }
}

TEST_F(PreferencesTest, WholeNumbersKeepToTheirRangeOrTheSuitesRule) {
    struct Case {
        const Preference<std::int64_t>& preference;
        const char* stored;
        std::int64_t expected;
    };
    const Case cases[] = {
        // A port is a whole number from 1 to 65535; anything else is the usual port.
        {prefs::hookPort, nullptr, 19485},
        {prefs::hookPort, "20000", 20000},
        {prefs::hookPort, "1", 1},
        {prefs::hookPort, "65535", 65535},
        {prefs::hookPort, "0", 19485},
        {prefs::hookPort, "65536", 19485},
        {prefs::hookPort, "-20000", 19485},
        {prefs::hookPort, "20000.0", 19485},
        {prefs::hookPort, "\"20000\"", 19485},
        {prefs::hookPort, "true", 19485},
        {prefs::hookPort, "18446744073709551615", 19485},
        // A key code is any whole number an int holds; B otherwise.
        {prefs::shortcutKeyCode, nullptr, 11},
        {prefs::shortcutKeyCode, "49", 49},
        {prefs::shortcutKeyCode, "-2147483648", -2147483648},
        {prefs::shortcutKeyCode, "2147483648", 11},
        {prefs::shortcutKeyCode, "49.0", 11},
        // A dismissed build has no range: any number, cut toward zero; no number is no build.
        {prefs::dismissedUpdateBuild, nullptr, 0},
        {prefs::dismissedUpdateBuild, "43", 43},
        {prefs::dismissedUpdateBuild, "43.9", 43},
        {prefs::dismissedUpdateBuild, "-3.7", -3},
        {prefs::dismissedUpdateBuild, "true", 1},
        {prefs::dismissedUpdateBuild, "\"43\"", 0},
        {prefs::dismissedUpdateBuild, "1e300", 0},
    };
    for (const Case& c : cases) {
        const AppDefaults& defaults = fileWith(c.preference.key, c.stored);
        EXPECT_EQ(defaults.get(c.preference), c.expected)
            << c.preference.key << " = " << (c.stored ? c.stored : "(absent)");
    }
}

TEST_F(PreferencesTest, ModifiersAreAnyUnsignedWholeNumberElseCommandShift) {
    const std::pair<const char*, std::uint64_t> cases[] = {
        {nullptr, 0x120000},
        {"1310720", 0x140000},
        {"0", 0},
        {"18446744073709551615", 18446744073709551615u},
        {"-1", 0x120000},
        {"1310720.5", 0x120000},
        {"\"1310720\"", 0x120000},
        {"true", 0x120000},
    };
    for (const auto& [stored, expected] : cases) {
        const AppDefaults& defaults = fileWith(prefs::shortcutModifiers.key, stored);
        EXPECT_EQ(defaults.get(prefs::shortcutModifiers), expected) << (stored ? stored : "(absent)");
    }
}

TEST_F(PreferencesTest, TextsTakeOnlyText) {
    struct Case {
        const char* stored;
        std::string sound;
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {nullptr, "Purr", std::nullopt},
        {"\"Hero\"", "Hero", "Hero"},
        // A name the sound list does not know is kept as the user wrote it.
        {"\"Klaxon\"", "Klaxon", "Klaxon"},
        {"\"\"", "", ""},
        {"7", "Purr", std::nullopt},
        {"null", "Purr", std::nullopt},
        {"[\"Hero\"]", "Purr", std::nullopt},
    };
    for (const Case& c : cases) {
        const char* label = c.stored ? c.stored : "(absent)";
        EXPECT_EQ(fileWith(prefs::notificationSound.key, c.stored).get(prefs::notificationSound), c.sound)
            << label;
        EXPECT_EQ(fileWith(prefs::updateBaseURL.key, c.stored).get(prefs::updateBaseURL), c.address) << label;
    }
}

// Files written now must read the same in the program as it was: each kind is stored as the JSON
// value the file has always held for it.
TEST_F(PreferencesTest, WritesStoreTheKindsTheFileHasAlwaysHeld) {
    AppDefaults& defaults = defaultsWith("{}");
    defaults.set(prefs::isMuted, true);
    defaults.set(prefs::hookPort, 20000);
    defaults.set(prefs::shortcutModifiers, std::uint64_t{0x140000});
    defaults.set(prefs::panelWidth, 950.5);
    defaults.set(prefs::notificationSound, "Hero");
    defaults.set(prefs::lastSeenVersion, "1.9.12");
    defaults.remove(prefs::lastSeenVersion);

    EXPECT_EQ(storedFile(), nlohmann::json::parse(R"({"isMuted": true, "hookPort": 20000,
        "shortcutModifiers": 1310720, "panelWidth": 950.5, "notificationSound": "Hero"})"));
    const AppDefaults reopened(defaults.file());
    EXPECT_TRUE(reopened.get(prefs::isMuted));
    EXPECT_EQ(reopened.get(prefs::hookPort), 20000);
    EXPECT_EQ(reopened.integerValue(prefs::shortcutModifiers.key), 0x140000);
    EXPECT_EQ(reopened.get(prefs::panelWidth), 950.5);
    EXPECT_EQ(reopened.get(prefs::notificationSound), "Hero");
    EXPECT_EQ(reopened.get(prefs::lastSeenVersion), std::nullopt);
}

}  // namespace
}  // namespace kestrine
