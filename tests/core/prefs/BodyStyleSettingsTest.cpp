/*
 * Checks the panel's appearance settings against a real preferences file: what is loaded from it,
 * what each setter writes back, and who is told of a change. A test writes the JSON through
 * defaultsWith, builds BodyStyleSettings on the AppDefaults it returns, and reads the file again
 * to compare. Each call to defaultsWith replaces the previous AppDefaults, so a settings object
 * must be gone before the next call.
 */
#include "core/prefs/BodyStyleSettings.h"

#include <gtest/gtest.h>

#include "PreferencesFileTest.h"

namespace kestrine {
namespace {

using Appearance = BodyStyleSettings::Appearance;
using PanelPosition = BodyStyleSettings::PanelPosition;

class BodyStyleSettingsTest : public test::PreferencesFileTest {};

TEST_F(BodyStyleSettingsTest, AnEmptyStoreGivesTheDefaults) {
    BodyStyleSettings settings(defaultsWith("{}"));
    EXPECT_EQ(settings.panelWidth(), 900.0);
    EXPECT_EQ(settings.panelPosition(), PanelPosition::menuBar);
    EXPECT_EQ(settings.appearance(), Appearance::system);
    EXPECT_FALSE(settings.hasCustomBackground());
    EXPECT_FALSE(settings.hasCustomFontColor());
    // Without a stored colour the optional getters give nothing, while the plain colour getters
    // below still return a starting value.
    EXPECT_EQ(settings.customBackgroundIfChosen(), std::nullopt);
    EXPECT_EQ(settings.fontColor(), std::nullopt);
    EXPECT_EQ(settings.fontName(), std::nullopt);
    EXPECT_EQ(settings.customBackgroundColor(), (Color{0.5, 0.5, 0.5, 0.3}));
    EXPECT_EQ(settings.customFontColor(), (Color{1, 1, 1, 1}));
}

TEST_F(BodyStyleSettingsTest, LoadsStoredValuesAndIgnoresThoseOfTheWrongKind) {
    struct Case {
        const char* json;
        double width;
        PanelPosition position;
        Appearance appearance;
    };
    // An unusable value falls back by itself and does not disturb the others. Position and
    // appearance names are matched with case, so "Dark" gives the system appearance. No limits are
    // applied on loading, which is why a width of 50 survives.
    const Case cases[] = {
        {R"({"panelWidth": 1200.5, "panelPosition": "right", "appAppearance": "dark"})", 1200.5,
         PanelPosition::right, Appearance::dark},
        // Outside the slider's range is used as it is; whole numbers read as widths.
        {R"({"panelWidth": 50, "panelPosition": "fullscreen", "appAppearance": "light"})", 50,
         PanelPosition::fullscreen, Appearance::light},
        {R"({"panelWidth": "wide", "panelPosition": "top", "appAppearance": "Dark"})", 900,
         PanelPosition::menuBar, Appearance::system},
        // Only a number is a width: null, true, an array or an object give the default.
        {R"({"panelWidth": null})", 900, PanelPosition::menuBar, Appearance::system},
        {R"({"panelWidth": true})", 900, PanelPosition::menuBar, Appearance::system},
        {R"({"panelWidth": [1200]})", 900, PanelPosition::menuBar, Appearance::system},
        {R"({"panelWidth": {"value": 1200}})", 900, PanelPosition::menuBar, Appearance::system},
        {R"({"panelPosition": 3, "appAppearance": true})", 900, PanelPosition::menuBar, Appearance::system},
    };
    for (const auto& c : cases) {
        BodyStyleSettings settings(defaultsWith(c.json));
        EXPECT_EQ(settings.panelWidth(), c.width) << c.json;
        EXPECT_EQ(settings.panelPosition(), c.position) << c.json;
        EXPECT_EQ(settings.appearance(), c.appearance) << c.json;
    }
    // Unparsable values stay in the file untouched.
    EXPECT_EQ(storedFile()["appAppearance"], true);
}

TEST_F(BodyStyleSettingsTest, StoredColoursSetTheFlagsOnlyWhenTheyParse) {
    {
        // The inner block ends this object before the second defaultsWith call destroys the
        // AppDefaults it was built on.
        BodyStyleSettings settings(
            defaultsWith(R"({"bodyBackgroundColor": "#1E1E1E", "bodyFontColor": "1E1E1E80"})"));
        EXPECT_TRUE(settings.hasCustomBackground());
        // Hex 1E is 30, so each component is 30 / 255. Six digits mean full alpha; the font
        // colour's last pair, 80, is 128 and gives 128 / 255.
        EXPECT_EQ(settings.customBackgroundIfChosen(), (Color{30 / 255.0, 30 / 255.0, 30 / 255.0, 1}));
        EXPECT_EQ(settings.fontColor(), (Color{30 / 255.0, 30 / 255.0, 30 / 255.0, 128 / 255.0}));
    }
    // Five and seven digits are not colours. The flags stay off and the starting colour is kept,
    // but the text in the file must not be erased or rewritten by loading.
    BodyStyleSettings settings(
        defaultsWith(R"({"bodyBackgroundColor": "1E1E1", "bodyFontColor": "1E1E1E8"})"));
    EXPECT_FALSE(settings.hasCustomBackground());
    EXPECT_FALSE(settings.hasCustomFontColor());
    EXPECT_EQ(settings.customBackgroundColor(), (Color{0.5, 0.5, 0.5, 0.3}));
    EXPECT_EQ(storedFile()["bodyBackgroundColor"], "1E1E1");
}

TEST_F(BodyStyleSettingsTest, WritesEveryChangeInItsStoredForm) {
    BodyStyleSettings settings(defaultsWith("{}"));
    int notifications = 0;
    settings.subscribe([&] { ++notifications; });

    settings.setPanelWidth(1100);
    settings.setPanelPosition(PanelPosition::left);
    settings.setAppearance(Appearance::dark);
    settings.setCustomFontColor(Color{0, 0.5, 1, 1});
    settings.setCustomBackground(Color{1, 0, 0, 0.5});
    settings.setFontName("Menlo");

    auto stored = storedFile();
    EXPECT_EQ(stored["panelWidth"], 1100.0);
    // The width is given as a whole number, yet must be stored as a floating-point JSON value so
    // that its kind in the file stays the same.
    EXPECT_TRUE(stored["panelWidth"].is_number_float());
    EXPECT_EQ(stored["panelPosition"], "left");
    EXPECT_EQ(stored["appAppearance"], "dark");
    // Half of 255 is 127.5, cut to 127, which is 7F. Alpha 1 is left out here, while the
    // background's alpha of 0.5 adds a last pair, also 7F.
    EXPECT_EQ(stored["bodyFontColor"], "007FFF");
    EXPECT_EQ(stored["bodyBackgroundColor"], "FF00007F");
    EXPECT_EQ(stored["bodyFontName"], "Menlo");
    // Setting a colour also turns its flag on, and memory keeps the exact 0.5. The rounding to 127
    // / 255 shows up only after the file is read again, as checked further down.
    EXPECT_EQ(settings.fontColor(), (Color{0, 0.5, 1, 1}));
    // Six setters were called, so each must notify exactly once.
    EXPECT_EQ(notifications, 6);

    settings.setFontName(std::nullopt);
    // Having no font name is stored by removing the key, not by writing null or an empty text.
    EXPECT_FALSE(storedFile().contains("bodyFontName"));

    // A fresh instance on the same file reads back what was written.
    AppDefaults reopened(defaults->file());
    // A second AppDefaults on the same file makes sure that these values come from disk and not
    // from the first object's memory.
    BodyStyleSettings again(reopened);
    EXPECT_EQ(again.panelWidth(), 1100);
    EXPECT_EQ(again.panelPosition(), PanelPosition::left);
    EXPECT_EQ(again.appearance(), Appearance::dark);
    EXPECT_EQ(again.customFontColor(), (Color{0, 127 / 255.0, 1, 1}));
    EXPECT_EQ(again.customBackgroundColor(), (Color{1, 0, 0, 127 / 255.0}));
}

TEST_F(BodyStyleSettingsTest, ClearingAFlagKeepsTheColourAndAnUnstorableColourIsNotWritten) {
    BodyStyleSettings settings(defaultsWith(R"({"bodyFontColor": "00FF00"})"));
    settings.setHasCustomFontColor(false);
    // Turning the flag off hides the colour from fontColor but does not forget it, so it is there
    // again if the flag comes back on.
    EXPECT_EQ(settings.fontColor(), std::nullopt);
    EXPECT_EQ(settings.customFontColor(), (Color{0, 1, 0, 1}));

    // A component above 1 has no two-digit hex form. The colour still applies in this run, but the
    // key is left out of the file.
    settings.setCustomBackground(Color{1.5, 0, 0, 1});
    EXPECT_TRUE(settings.hasCustomBackground());
    EXPECT_EQ(settings.customBackgroundIfChosen(), (Color{1.5, 0, 0, 1}));
    EXPECT_FALSE(storedFile().contains("bodyBackgroundColor"));
}

TEST_F(BodyStyleSettingsTest, AppliesTheAppearanceWhenInstalledAndOnEveryChange) {
    BodyStyleSettings settings(defaultsWith(R"({"appAppearance": "dark"})"));
    std::vector<Appearance> applied;
    // Installing the applier calls it at once with the loaded appearance, which accounts for the
    // first of the three recorded values.
    settings.setAppearanceApplier([&](Appearance appearance) { applied.push_back(appearance); });
    settings.setAppearance(Appearance::system);
    settings.setAppearance(Appearance::light);
    EXPECT_EQ(applied, (std::vector{Appearance::dark, Appearance::system, Appearance::light}));
}

// A view that rebuilds its children on a change may destroy a sibling observer mid-notification.
TEST_F(BodyStyleSettingsTest, AnObserverRemovedDuringANotificationIsNotCalled) {
    BodyStyleSettings settings(defaultsWith("{}"));
    int second = 0;
    int secondCalls = 0;
    // The callback refers to the variable and not its value: the second id is assigned only after
    // this subscription, but before the first notification runs. The first observer is called
    // first and removes the second during the same round, so the second must be skipped.
    const int first = settings.subscribe([&] { settings.unsubscribe(second); });
    second = settings.subscribe([&] { ++secondCalls; });
    settings.setPanelWidth(1000);
    EXPECT_EQ(secondCalls, 0);
    settings.unsubscribe(first);
}

TEST_F(BodyStyleSettingsTest, CustomFontSizesComeFromAMatchingStyle) {
    // Only subheadline takes its size from another style, body; each other style maps to itself.
    const std::pair<TextStyle, TextStyle> cases[] = {
        {TextStyle::largeTitle, TextStyle::largeTitle},
        {TextStyle::title, TextStyle::title},
        {TextStyle::title2, TextStyle::title2},
        {TextStyle::title3, TextStyle::title3},
        {TextStyle::headline, TextStyle::headline},
        {TextStyle::subheadline, TextStyle::body},
        {TextStyle::body, TextStyle::body},
        {TextStyle::callout, TextStyle::callout},
        {TextStyle::footnote, TextStyle::footnote},
        {TextStyle::caption, TextStyle::caption},
        {TextStyle::caption2, TextStyle::caption2},
    };
    for (const auto& [style, sizeStyle] : cases) {
        EXPECT_EQ(BodyStyleSettings::customFontSizeStyle(style), sizeStyle) << static_cast<int>(style);
    }
}

}  // namespace
}  // namespace kestrine
