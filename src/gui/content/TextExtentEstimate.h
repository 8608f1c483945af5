#pragma once

#include <QtGlobal>
#include <optional>

class QTextDocument;

namespace kestrine {

// How far a text reaches laid out without wrapping, worked out from its fonts instead of by laying
// it out. Laying a long text out shapes every run of it, tens of milliseconds for a long plan,
// while its height follows from the fonts' ascents, descents and leadings and the blocks' margins
// alone, and the widths of its lines, closely enough to tell whether they fit a width, from the
// advances of their characters.
//
// Only a text that is drawn one character after another from the fonts of its own formats
// qualifies: tabs, combining marks, format characters, scripts shaped in context, characters that
// only a fallback font has, lists, tables, frames, line heights of their own and alignment other
// than left give nothing, and the text has to be laid out.
struct TextExtentEstimate {
    // As tall as the document's own layout makes it, to the pixel.
    int height = 0;
    // The widest line's start plus the advances of its characters. Kerning and ligatures, which
    // the layout applies, are left out: the true width can differ by a few points either way.
    qreal widestLine = 0;
};

std::optional<TextExtentEstimate> estimateUnwrappedExtent(const QTextDocument& document);

}  // namespace kestrine
