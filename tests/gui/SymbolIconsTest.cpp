/*
 * Checks that icon names resolve to glyphs which the icon font can draw. One helper gathers the
 * names from the fixed list, the tool mapper and the notification table, and the first test looks
 * each of them up. The second test goes the other way, from the glyph table to the installed font.
 * The last two render pixmaps and count pixels, so they catch a blank, wrongly coloured or cropped
 * image that the lookups would miss.
 */
#include "gui/style/SymbolIcons.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QRawFont>

#include "core/models/NotificationMeta.h"
#include "core/panel/ToolIconMapper.h"

namespace kestrine {
namespace {

// Every symbol name the program draws: the header, rows, details, question options, footer,
// conversation excerpt, settings tabs and sections, first-run card, What's New and update banner.
// The tool icons and notification icons are added from their own tables below.
const char* const kNamesInUse[] = {
    "arrow.up.circle.fill",
    "bell",
    "bell.badge.fill",
    "bell.fill",
    "bell.slash",
    "bell.slash.fill",
    "bolt.fill",
    "brain",
    "checkmark.circle",
    "checkmark.circle.fill",
    "checkmark.square.fill",
    "chevron.down",
    "chevron.right",
    "doc.text.fill",
    "ellipsis.circle",
    "exclamationmark.triangle.fill",
    "gearshape",
    "keyboard.fill",
    "link.circle.fill",
    "macwindow",
    "number",
    "paintbrush",
    "pencil",
    "pencil.line",
    "person.fill",
    "power",
    "sparkles",
    "speaker.wave.2.fill",
    "square",
    "terminal",
    "text.line.last.and.arrowtriangle.forward",
    "textformat",
    "xmark",
    "xmark.circle",
    "xmark.circle.fill",
};

std::vector<std::string> allNamesInUse() {
    std::vector<std::string> names(std::begin(kNamesInUse), std::end(kNamesInUse));
    // The mapper is asked tool by tool, so a tool with an icon of its own has to be named here to
    // be checked. Notification types need no such step, as their whole table is walked below.
    for (const char* tool : {"Bash", "Edit", "Write", "Read", "Glob", "Grep", "Agent", "WebFetch",
                             "WebSearch", "NotebookEdit", "AnyOtherTool"}) {
        names.push_back(ToolIconMapper::icon(tool));
    }
    for (const auto& [type, meta] : NotificationMeta::allTypes()) {
        names.push_back(meta.icon);
        names.push_back(meta.rowIcon);
    }
    // Asked for separately, so that its two icons are covered whether or not allTypes() lists
    // them.
    names.push_back(NotificationMeta::fallback().icon);
    names.push_back(NotificationMeta::fallback().rowIcon);
    return names;
}

TEST(SymbolIconsTest, EveryNameInUseHasAGlyph) {
    for (const std::string& name : allNamesInUse()) {
        EXPECT_TRUE(SymbolIcons::codepoint(name)) << "no glyph for \"" << name << '"';
    }
    EXPECT_FALSE(SymbolIcons::codepoint("no.such.symbol"));
    EXPECT_TRUE(SymbolIcons::glyph("no.such.symbol").isEmpty());
}

TEST(SymbolIconsTest, EveryGlyphOfTheTableIsInTheIconFont) {
    ASSERT_TRUE(SymbolIcons::loadFont()) << "fonts-material-design-icons-iconfont is not installed";
    // QRawFont stands for one physical font, without the fallback that QFont applies. The family
    // check below makes sure the characters are looked up in the icon font and not in a
    // substitute.
    const QRawFont font = QRawFont::fromFont(SymbolIcons::font(24));
    ASSERT_TRUE(font.isValid());
    EXPECT_EQ(font.familyName(), SymbolIcons::fontFamily());
    for (const auto& [name, codepoint] : SymbolIcons::table()) {
        EXPECT_TRUE(font.supportsCharacter(codepoint))
            << name << " -> U+" << std::hex << static_cast<std::uint32_t>(codepoint);
    }
}

TEST(SymbolIconsTest, DrawsTheGlyphInTheGivenColour) {
    const QImage image = SymbolIcons::pixmap("bell.fill", QColor(255, 0, 0), 32).toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Only solid pixels count: an edge pixel smoothed to alpha 128 is passed over, however
            // red it is.
            if (pixel.alpha() > 200 && pixel.red() > 200 && pixel.green() < 40)
                ++red;
        }
    }
    EXPECT_GT(red, 50);  // a bell, not a blank square
}

TEST(SymbolIconsTest, OutlinedSymbolReadsOnLightAndDarkBackgrounds) {
    ASSERT_TRUE(SymbolIcons::loadFont());
    const QImage image = SymbolIcons::outlinedPixmap("bell.badge.fill", Qt::white, Qt::black, 22).toImage();
    int light = 0, dark = 0, opaqueAtTheBorder = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 200)
                continue;
            // Lightness runs from 0 to 255, and each comparison adds 0 or 1. A blended grey of 128
            // counts for neither side.
            light += pixel.lightness() > 220;
            dark += pixel.lightness() < 40;
            // Reached only from alpha 200 up, so faint smoothing may touch the border, but a solid
            // part of the symbol may not.
            opaqueAtTheBorder += x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1;
        }
    }
    EXPECT_GT(light, 40);             // the bell itself stands out on a dark panel
    EXPECT_GT(dark, 20);              // and its outline on a light one
    EXPECT_EQ(opaqueAtTheBorder, 0);  // nothing cut off at the edges
}

}  // namespace
}  // namespace kestrine
