/*
 * Turns symbol names into glyphs of an icon font and draws them as text, pixmaps or icons.
 * loadFont() finds the font's family name and keeps it in one process-wide string, which
 * fontFamily() and font() read, so it has to run before widgets or pixmaps ask for the font. A
 * name goes through table(), codepoint() and glyph(); the drawing methods then paint the resulting
 * one-character string like ordinary text. An unknown name becomes an empty string and so leaves a
 * pixmap transparent instead of failing.
 */
#include "gui/style/SymbolIcons.h"

#include <algorithm>

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

#include "core/util/Log.h"

namespace kestrine {
namespace {

constexpr const char* kFontFile =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
constexpr const char* kFallbackFamily = "Material Icons";

// The family name found by loadFont(), empty until that succeeds. It is a plain shared string
// without a lock, written by loadFont() and read by fontFamily().
QString& loadedFamily() {
    static QString family;
    return family;
}

}  // namespace

// Tries the font file first and an installed family of the expected name second. Success is
// remembered, so a repeated call returns at once without registering the file again; after a
// failure the next call searches afresh.
bool SymbolIcons::loadFont() {
    if (!loadedFamily().isEmpty())
        return true;
    const int id = QFontDatabase::addApplicationFont(kFontFile);
    if (id >= 0) {
        // The family name is taken from the file itself, as Qt matches fonts by that name. A file
        // that yields no family falls through to the installed fonts.
        if (const QStringList families = QFontDatabase::applicationFontFamilies(id); !families.isEmpty()) {
            loadedFamily() = families.first();
            return true;
        }
    }
    if (QFontDatabase::families().contains(kFallbackFamily)) {
        loadedFamily() = kFallbackFamily;
        return true;
    }
    Log::line(std::string("[SymbolIcons] icon font not found: ") + kFontFile);
    return false;
}

// Never empty: until a font has been loaded it answers with the fallback name, so font() always
// asks for an icon family by name.
QString SymbolIcons::fontFamily() {
    return loadedFamily().isEmpty() ? QString(kFallbackFamily) : loadedFamily();
}

QFont SymbolIcons::font(int pixelSize) {
    QFont result(fontFamily());
    result.setPixelSize(pixelSize);
    // Without merging, a code point the icon font lacks is not borrowed from some other font,
    // where the same private-use code could be an unrelated picture.
    result.setStyleStrategy(QFont::NoFontMerging);
    return result;
}

// Built on the first call and then shared. The transparent comparator std::less<> lets codepoint()
// search with a string_view without making a std::string. Two names may share a glyph, as
// "lock.shield" and "lock.shield.fill" do, so the table cannot be reversed to get a name from a
// code point.
const std::map<std::string, char32_t, std::less<>>& SymbolIcons::table() {
    // Outline symbols take the outlined glyph where the font has one, filled ones the filled glyph.
    static const std::map<std::string, char32_t, std::less<>> glyphs{
        {"arrow.up.circle.fill", 0xf182},                      // arrow_circle_up
        {"bell", 0xe7f5},                                      // notifications_none
        {"bell.badge.fill", 0xe7f7},                           // notifications_active
        {"bell.fill", 0xe7f4},                                 // notifications
        {"bell.slash", 0xe7f6},                                // notifications_off
        {"bell.slash.fill", 0xe7f6},                           // notifications_off
        {"bolt.fill", 0xea0b},                                 // bolt
        {"book", 0xea19},                                      // menu_book
        {"brain", 0xea4a},                                     // psychology
        {"checkmark.circle", 0xe92d},                          // check_circle_outline
        {"checkmark.circle.fill", 0xe86c},                     // check_circle
        {"checkmark.square.fill", 0xe834},                     // check_box
        {"chevron.down", 0xe5cf},                              // expand_more
        {"chevron.right", 0xe5cc},                             // chevron_right
        {"doc.badge.plus", 0xe89c},                            // note_add
        {"doc.text", 0xef42},                                  // article
        {"doc.text.fill", 0xe873},                             // description
        {"ellipsis.circle", 0xef64},                           // pending
        {"exclamationmark.triangle", 0xf083},                  // warning_amber
        {"exclamationmark.triangle.fill", 0xe002},             // warning
        {"gearshape", 0xe8b8},                                 // settings
        {"globe", 0xe894},                                     // language
        {"globe.badge.chevron.backward", 0xe2db},              // travel_explore
        {"keyboard.fill", 0xe312},                             // keyboard
        {"link.circle.fill", 0xe157},                          // link
        {"lock.shield", 0xe32a},                               // security
        {"lock.shield.fill", 0xe32a},                          // security
        {"macwindow", 0xe069},                                 // web_asset
        {"magnifyingglass", 0xe8b6},                           // search
        {"number", 0xe9ef},                                    // tag
        {"paintbrush", 0xe3ae},                                // brush
        {"pencil", 0xe3c9},                                    // edit
        {"pencil.line", 0xe745},                               // edit_note
        {"person.2", 0xe7ef},                                  // group
        {"person.fill", 0xe7fd},                               // person
        {"power", 0xe8ac},                                     // power_settings_new
        {"questionmark.circle", 0xe8fd},                       // help_outline
        {"questionmark.circle.fill", 0xe887},                  // help
        {"sparkles", 0xe65f},                                  // auto_awesome
        {"speaker.wave.2.fill", 0xe050},                       // volume_up
        {"square", 0xe835},                                    // check_box_outline_blank
        {"terminal", 0xeb8e},                                  // terminal
        {"text.bubble", 0xe0cb},                               // chat_bubble_outline
        {"text.bubble.fill", 0xe0b7},                          // chat
        {"text.line.last.and.arrowtriangle.forward", 0xe261},  // short_text
        {"text.magnifyingglass", 0xf02f},                      // manage_search
        {"textformat", 0xe262},                                // text_fields
        {"xmark", 0xe5cd},                                     // close
        {"xmark.circle", 0xe888},                              // highlight_off
        {"xmark.circle.fill", 0xe5c9},                         // cancel
    };
    return glyphs;
}

std::optional<char32_t> SymbolIcons::codepoint(std::string_view symbolName) {
    const auto& glyphs = table();
    if (const auto it = glyphs.find(symbolName); it != glyphs.end())
        return it->second;
    return std::nullopt;
}

QString SymbolIcons::glyph(std::string_view symbolName) {
    const auto point = codepoint(symbolName);
    if (!point)
        return {};
    // The length of 1 is required: the pointer leads to a single code point with no terminator
    // after it.
    return QString::fromUcs4(&*point, 1);
}

// Size and drawing are in logical pixels, and the ratio only adds device pixels: size 16 at ratio
// 2 gives a 32 by 32 bitmap that is still painted and laid out as 16 by 16.
QPixmap SymbolIcons::pixmap(std::string_view symbolName, const QColor& color, int pixelSize,
                            qreal devicePixelRatio) {
    QPixmap result(QSize(pixelSize, pixelSize) * devicePixelRatio);
    // Must be set before the painter is opened, which takes its scale from the pixmap; otherwise
    // the glyph would fill only a part of a high-density bitmap.
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, glyph(symbolName));
    return result;
}

// Draws the glyph as a path, since text drawn directly cannot be stroked. At size 24 the outline
// is 2 wide, the glyph is set at 20 pixels, and 2 on either side bring it back to 24. Up to size
// 12 the outline stays at its minimum of 1.
QPixmap SymbolIcons::outlinedPixmap(std::string_view symbolName, const QColor& fill, const QColor& outline,
                                    int pixelSize) {
    QPixmap result(pixelSize, pixelSize);
    result.fill(Qt::transparent);
    // The glyph a little smaller than the pixmap, so the outline stays inside it.
    const qreal width = std::max(1.0, pixelSize / 12.0);
    const QFont glyphFont = font(static_cast<int>(pixelSize - 2 * width));
    QPainterPath path;
    path.addText(0, 0, glyphFont, glyph(symbolName));
    const QRectF bounds = path.boundingRect();
    // Centres the shape by its real bounds: addText() places it on a baseline at the origin, so
    // most of it lies above the pixmap until it is moved.
    path.translate(QRectF(0, 0, pixelSize, pixelSize).center() - bounds.center());
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so twice the width leaves one width outside. The inner half
    // is covered by the fill, which therefore has to come second.
    painter.strokePath(path, QPen(outline, 2 * width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, fill);
    return result;
}

// Holds the same logical size at ratios 1 and 2, so that Qt can choose the sharper bitmap on a
// high-density screen. An unknown name still gives an icon with pixmaps in it, not a null one.
QIcon SymbolIcons::icon(std::string_view symbolName, const QColor& color, int pixelSize) {
    QIcon result;
    for (const qreal ratio : {1.0, 2.0})
        result.addPixmap(pixmap(symbolName, color, pixelSize, ratio));
    return result;
}

}  // namespace kestrine
