/*
 * Checks how appearance, colours, fonts and rounded outlines come out of the user's settings and
 * the desktop's preference. Settings are read from a preferences file in a temporary home, so each
 * test starts from the defaults. The appearance in force is state of the whole application, which
 * is why tests set it explicitly and the fixture puts it back. The remaining tests cover pure
 * conversions: desktop values, colour names, hex forms and the corner path.
 */
#include "gui/style/Theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusVariant>

#include "core/models/NotificationMeta.h"
#include "gui/style/AppearanceController.h"
#include "gui/style/DesktopColorScheme.h"
#include "gui/style/RoundedBox.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

using Appearance = BodyStyleSettings::Appearance;

class ThemeTest : public ::testing::Test {
protected:
    // The palette belongs to QApplication and outlives the test, so a dark one left behind would
    // change the colours later tests see.
    ~ThemeTest() override { QApplication::setPalette(Theme::lightPalette()); }

    // Must stay above `defaults`: members are initialised in order of declaration, and the path of
    // the preferences file is taken from it.
    test::TempHome home;
    AppDefaults defaults{home.configDir() / "kestrine/preferences.json"};
};

TEST_F(ThemeTest, AppearanceSwitchesTheWholeApplicationAndSystemFollowsTheDesktop) {
    AppearanceController controller;
    BodyStyleSettings settings(defaults);
    controller.install(settings);
    // Gives the test a known starting point, whatever desktop it runs on.
    controller.setDesktopPrefersDark(false);

    settings.setAppearance(Appearance::dark);
    EXPECT_TRUE(Theme::isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::darkPalette().color(QPalette::Window));
    EXPECT_EQ(Theme::color(NamedColor::blue), QColor(0x0A, 0x84, 0xFF));

    settings.setAppearance(Appearance::system);  // the forced dark is gone at once
    EXPECT_FALSE(Theme::isDark());
    EXPECT_EQ(Theme::color(NamedColor::blue), QColor(0x00, 0x7A, 0xFF));

    controller.setDesktopPrefersDark(true);
    EXPECT_TRUE(Theme::isDark());
    settings.setAppearance(Appearance::light);
    EXPECT_FALSE(Theme::isDark());
    controller.setDesktopPrefersDark(false);  // a forced choice ignores the desktop
    // Ends on dark, the value that would show if the forced light appearance were not respected.
    controller.setDesktopPrefersDark(true);
    EXPECT_FALSE(Theme::isDark());
}

TEST_F(ThemeTest, ReadsTheDesktopsPreferencePlainOrWrapped) {
    const auto wrap = [](const QVariant& value) { return QVariant::fromValue(QDBusVariant(value)); };
    // 1 means dark and 2 means light; any other number, a string or an invalid variant gives no
    // preference. Wrappers are peeled off to any depth: the doubly wrapped 2 still gives false.
    const std::pair<QVariant, std::optional<bool>> cases[] = {
        {QVariant(1u), true},
        {QVariant(2u), false},
        {QVariant(0u), std::nullopt},
        {QVariant(7u), std::nullopt},
        {wrap(QVariant(1u)), true},
        {wrap(wrap(QVariant(2u))), false},
        {wrap(wrap(QVariant(0u))), std::nullopt},
        {QVariant(QStringLiteral("dark")), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const auto& [value, dark] : cases)
        EXPECT_EQ(DesktopColorScheme::prefersDark(value), dark);
}

TEST_F(ThemeTest, EveryColourNameRecordsCarryResolves) {
    for (const auto& [type, meta] : NotificationMeta::allTypes()) {
        EXPECT_TRUE(Theme::namedColor(meta.iconColor)) << type << ": " << meta.iconColor;
    }
    EXPECT_EQ(Theme::namedColor("teal"), NamedColor::teal);
    // Names are matched with their case, so the capital makes this one unknown.
    EXPECT_FALSE(Theme::namedColor("Blue"));
    // Secondary is translucent text; the default body wash is 6 % of it.
    QApplication::setPalette(Theme::lightPalette());
    BodyStyleSettings settings(defaults);
    // The tolerance leaves room for alpha being stored in coarse steps: one step of 8 bits is
    // about 0.004.
    EXPECT_NEAR(Theme::bodyBackgroundColor(settings).alphaF(),
                Theme::color(NamedColor::secondary).alphaF() * 0.06, 0.01);
    settings.setCustomBackground(Color{1, 0, 0, 0.5});
    // HexArgb puts alpha first, and 0.5 of 255 rounds to 128, which is 80 in hex.
    EXPECT_EQ(Theme::bodyBackgroundColor(settings).name(QColor::HexArgb), "#80ff0000");
}

TEST_F(ThemeTest, BodyFontTakesTheChosenFamilyAtTheMatchingStylesSize) {
    BodyStyleSettings settings(defaults);
    // No font name has been set yet, so the body font is exactly the theme's font for that style.
    EXPECT_EQ(Theme::bodyFont(settings, TextStyle::subheadline), Theme::font(TextStyle::subheadline));
    EXPECT_EQ(Theme::bodyFont(settings, TextStyle::headline).weight(), QFont::DemiBold);

    settings.setFontName("DejaVu Serif");
    const QFont subheadline = Theme::bodyFont(settings, TextStyle::subheadline);
    EXPECT_EQ(subheadline.family(), "DejaVu Serif");
    EXPECT_EQ(subheadline.pixelSize(), Theme::pixelSize(TextStyle::body));
    // Keeps the check above meaningful: if the two sizes were equal, it couldn't tell whether
    // subheadline had been moved to the body size. The smaller caption2 keeps its own size.
    EXPECT_NE(Theme::pixelSize(TextStyle::subheadline), Theme::pixelSize(TextStyle::body));
    EXPECT_EQ(Theme::bodyFont(settings, TextStyle::caption2).pixelSize(),
              Theme::pixelSize(TextStyle::caption2));
}

TEST_F(ThemeTest, ColoursCrossBetweenCoreAndQtByTheirHexForm) {
    const auto color = Theme::toColor(QColor(255, 136, 0, 128));
    ASSERT_TRUE(color);
    // The core form has alpha last: 255, 136, 0, 128 become FF, 88, 00, 80. Six digits, as below,
    // give an opaque colour.
    EXPECT_EQ(color->toHex(), "FF880080");
    EXPECT_EQ(Theme::toQColor(*Color::fromHex("1E1E1E")), QColor(0x1E, 0x1E, 0x1E));
    EXPECT_FALSE(Theme::toColor(QColor()));
}

TEST_F(ThemeTest, ContinuousCornersStayInsideTheRectangleAndCutTheCorner) {
    const QRectF rect(0, 0, 100, 40);
    const QPainterPath path = RoundedBox::continuousRoundedRect(rect, 6);
    EXPECT_EQ(path.boundingRect(), rect);
    EXPECT_TRUE(path.contains(QPointF(50, 20)));
    EXPECT_FALSE(path.contains(QPointF(0.5, 0.5)));
    EXPECT_FALSE(path.contains(QPointF(99.5, 39.5)));
    // Not a circular arc: the corner starts further along the edges and cuts a little deeper.
    QPainterPath circular;
    circular.addRoundedRect(rect, 6, 6);
    // The arc's centre is (6, 6), and this point lies 4.1 × √2 ≈ 5.8 from it, just within the
    // radius of 6. The continuous corner leaves the same point out.
    EXPECT_TRUE(circular.contains(QPointF(1.9, 1.9)));
    EXPECT_FALSE(path.contains(QPointF(1.9, 1.9)));
}

}  // namespace
}  // namespace kestrine
