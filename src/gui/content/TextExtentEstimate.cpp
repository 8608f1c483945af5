#include "gui/content/TextExtentEstimate.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace kestrine {
namespace {

constexpr qreal kUnknown = -1;
constexpr qreal kNotAlone = -2;

// The metrics of one character format's font, and the advances of the characters met so far.
class FormatMetrics {
public:
    explicit FormatMetrics(const QFont& font)
        : metrics_(font),
          ascent_(metrics_.ascent()),
          descent_(metrics_.descent()),
          leading_(metrics_.leading()),
          letterSpacing_(font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0),
          // Spacing in percent and word spacing stretch glyphs in ways not worth following here.
          usable_(font.wordSpacing() == 0 && (font.letterSpacingType() == QFont::AbsoluteSpacing ||
                                              font.letterSpacing() == 0 || font.letterSpacing() == 100)) {
        latin_.fill(kUnknown);
    }

    bool usable() const { return usable_; }
    qreal ascent() const { return ascent_; }
    qreal descent() const { return descent_; }
    qreal leading() const { return leading_; }

    // The advance of `c`, or kNotAlone when the layout would not draw it alone from this font.
    qreal advance(QChar c) {
        qreal& known = c.unicode() < latin_.size() ? latin_[c.unicode()]
                                                   : others_.try_emplace(c.unicode(), kUnknown).first->second;
        if (known == kUnknown)
            known = drawnAlone(c) ? metrics_.horizontalAdvance(c) + letterSpacing_ : kNotAlone;
        return known;
    }

private:
    bool drawnAlone(QChar c) const {
        switch (c.category()) {
            case QChar::Mark_NonSpacing:
            case QChar::Mark_SpacingCombining:
            case QChar::Mark_Enclosing:
            case QChar::Other_Control:  // a tab among them: it moves to the next tab stop
            case QChar::Other_Format:
            case QChar::Other_Surrogate:
            case QChar::Other_PrivateUse:
            case QChar::Other_NotAssigned:
            case QChar::Separator_Line:
            case QChar::Separator_Paragraph:
                return false;
            default:
                break;
        }
        switch (c.script()) {
            case QChar::Script_Common:
            case QChar::Script_Latin:
            case QChar::Script_Greek:
            case QChar::Script_Cyrillic:
                break;
            default:
                return false;
        }
        // A character the font lacks comes from a fallback font with metrics of its own.
        return metrics_.inFont(c);
    }

    QFontMetricsF metrics_;
    qreal ascent_, descent_, leading_, letterSpacing_;
    bool usable_;
    std::array<qreal, 256> latin_;
    std::unordered_map<char16_t, qreal> others_;
};

// The fonts met in one line, combined as the text layout combines them: the line's ascent and
// descent are the largest of its fonts', and its leading is what makes the largest ascent plus
// leading of any of them (at least 0) once added to the line's ascent.
struct LineFonts {
    bool empty = true;
    qreal ascent = 0, descent = 0, ascentAndLeading = 0;

    void add(const FormatMetrics& format) {
        ascent = std::max(ascent, format.ascent());
        descent = std::max(descent, format.descent());
        ascentAndLeading = std::max(ascentAndLeading, format.ascent() + format.leading());
        empty = false;
    }
    qreal leading() const { return ascentAndLeading - ascent; }
    // How far the next line of the block starts below this one: a negative leading draws the lines
    // closer together.
    int advance() const { return static_cast<int>(std::ceil(ascent + descent + leading())); }
    // How tall the line stands when it is the block's last: a negative leading is left out.
    int height() const {
        return static_cast<int>(std::ceil(ascent + descent + std::max<qreal>(leading(), 0)));
    }
};

bool leftAligned(const QTextBlockFormat& format) {
    const Qt::Alignment horizontal = format.alignment() & Qt::AlignHorizontal_Mask;
    return horizontal == Qt::AlignLeft || horizontal == Qt::AlignLeading;
}

}  // namespace

std::optional<TextExtentEstimate> estimateUnwrappedExtent(const QTextDocument& document) {
    if (document.documentMargin() != 0 || !document.rootFrame()->childFrames().isEmpty())
        return std::nullopt;
    const QList<QTextFormat> formats = document.allFormats();
    std::unordered_map<int, FormatMetrics> metrics;
    const auto metricsOf = [&](int index) -> FormatMetrics* {
        auto known = metrics.find(index);
        if (known == metrics.end()) {
            if (index < 0 || index >= formats.size() || !formats[index].isCharFormat())
                return nullptr;
            const QTextCharFormat format = formats[index].toCharFormat();
            if (format.verticalAlignment() != QTextCharFormat::AlignNormal || format.isAnchor())
                return nullptr;
            known = metrics.emplace(index, FormatMetrics(format.font())).first;
        }
        return known->second.usable() ? &known->second : nullptr;
    };

    TextExtentEstimate extent;
    qreal y = 0;
    qreal bottomMargin = 0;
    bool first = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (block.textList() || !block.isVisible() || !leftAligned(format) ||
            format.lineHeightType() != QTextBlockFormat::SingleHeight)
            return std::nullopt;
        // The space between two blocks is the larger of their margins; the first block's top
        // margin and the last one's bottom margin are not laid out.
        if (!first)
            y += std::max(format.topMargin(), bottomMargin);
        first = false;
        bottomMargin = format.bottomMargin();

        const qreal left = format.leftMargin() + format.indent() * document.indentWidth();
        qreal x = left + format.textIndent();
        qreal width = 0;
        LineFonts line;
        // An empty line takes the font of the character before it, or the block's own.
        FormatMetrics* last = metricsOf(block.charFormatIndex());
        if (!last)
            return std::nullopt;
        // The block's last line stands taller than it advances by this much.
        int lastLineOverhang = 0;
        const auto endLine = [&] {
            if (line.empty)
                line.add(*last);
            y += line.advance();
            lastLineOverhang = line.height() - line.advance();
            extent.widestLine = std::max(extent.widestLine, x + width);
            x = left;
            width = 0;
            line = {};
        };
        const QString text = block.text();
        const int blockStart = block.position();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            FormatMetrics* font = metricsOf(fragment.charFormatIndex());
            if (!font)
                return std::nullopt;
            last = font;
            const int start = fragment.position() - blockStart;
            for (int i = start; i < start + fragment.length(); ++i) {
                const QChar c = text[i];
                line.add(*font);
                if (c == QChar::LineSeparator) {
                    endLine();
                    continue;
                }
                const qreal advance = font->advance(c);
                if (advance == kNotAlone)
                    return std::nullopt;
                width += advance;
            }
        }
        endLine();
        y += lastLineOverhang;
    }
    extent.height = static_cast<int>(std::ceil(y));
    return extent;
}

}  // namespace kestrine
