#pragma once

#include <QMargins>
#include <QTextCharFormat>
#include <QTextEdit>
#include <map>
#include <optional>
#include <vector>

namespace kestrine {

// Read-only text the user can select and copy, as tall as its content at the width it is given (or
// at most `maxHeight`, then it scrolls vertically). Content goes in through appendText and
// appendParagraphs only, as plain text with character and paragraph formats: nothing it shows is
// ever read as HTML or Markdown.
//
// Heights are measured on the view's own document and kept, by width, until the text, its font or
// the box around it changes: a layout pass asks for the same few widths over and over, and a text
// can be hundreds of kilobytes long. The text is laid out once without wrapping, which gives its
// preferred width and its height at every width its widest line fits in, so that a long list of
// short lines is laid out once whatever widths are asked about; the view then draws that layout
// for as long as the lines fit its width. A capped text is laid out only as far as the cap, for
// its height and for its preferred width alike. A long text that is not capped is not laid out
// to be measured at all: its unwrapped extent comes from its fonts (TextExtentEstimate), and the
// view lays out only what it draws, Qt's incremental layout doing the rest in the background.
class SelectableText : public QTextEdit {
    Q_OBJECT

public:
    explicit SelectableText(QWidget* parent = nullptr);

    void appendText(const QString& text, const QTextCharFormat& format);

    struct Run {
        QString text;
        QTextCharFormat format;
    };
    struct Paragraph {
        QTextBlockFormat format;  // margins, indentation, heading level
        std::vector<Run> runs;    // a line feed in a run breaks the line inside the paragraph
    };
    // Appends each paragraph as a block of its own (an empty text takes the first into its one
    // block), in one edit: the document's layout hears of the change once, not after every run.
    void appendParagraphs(const std::vector<Paragraph>& paragraphs);

    // Space between the edge of the widget and the text.
    void setPadding(const QMargins& padding);
    // Long lines run on and scroll sideways (without a scroll bar) instead of wrapping.
    void setNoWrap();
    // 0: no limit, the widget grows with its text.
    void setMaxHeight(int maxHeight);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // How far down a text reaches and how wide its widest line is, over the part laid out.
    struct Extent {
        int height = 0;
        qreal widestLine = 0;
    };

    // Lays the document out block by block until it reaches `limit`; the rest stays to be laid out
    // when it is needed. Without a limit, or when the limit is not reached, the whole document.
    static Extent layOutDownTo(const QTextDocument& document, int limit);
    // The text laid out `textWidth` wide (-1: lines do not wrap) as far as `limit`, the view's own
    // layout put back after.
    Extent layOut(int textWidth, int limit) const;
    // The text laid out without wrapping as far as the cap, kept with the heights.
    const Extent& unwrapped() const;
    // The extent of a long text without a cap, worked out from its fonts, its widest line widened
    // by what kerning may add; nothing for a short or capped text or one the estimate cannot take.
    std::optional<Extent> estimateUnwrapped() const;
    // Whether the view, `textWidth` wide, draws the text as it was laid out unwrapped: a text laid
    // out once without wrapping for its height need not be laid out again while its lines fit.
    bool keepsUnwrappedLayout(int textWidth) const;
    // How tall the text itself may be within `maxHeight`; unlimited without one.
    int textCap() const;
    void forgetHeights();

    QMargins padding_;
    int maxHeight_ = 0;
    // Widget heights by text width, -1 standing for every width when lines do not wrap.
    mutable std::map<int, int> heights_;
    mutable std::optional<Extent> unwrapped_;
    // The view lays its document out at its own width from its first resize on; until then the
    // document is free to be laid out at whatever width is asked about.
    bool laidOutByView_ = false;
};

}  // namespace kestrine
