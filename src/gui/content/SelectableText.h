#pragma once

#include <QMargins>
#include <QTextCharFormat>
#include <QTextEdit>
#include <map>

namespace kestrine {

// Read-only text the user can select and copy, as tall as its content at the width it is given (or
// at most `maxHeight`, then it scrolls vertically). Content goes in through appendText only, as
// plain text with a character format: nothing it shows is ever read as HTML or Markdown.
//
// Heights are measured on the view's own document and kept, by width, until the text, its font or
// the box around it changes: a layout pass asks for the same few widths over and over, and a text
// can be hundreds of kilobytes long. A capped text is laid out only as far as the cap, for its
// height and for its preferred width alike.
class SelectableText : public QTextEdit {
    Q_OBJECT

public:
    explicit SelectableText(QWidget* parent = nullptr);

    void appendText(const QString& text, const QTextCharFormat& format);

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
    // The height of the text laid out `textWidth` wide (-1: lines do not wrap), or any height of at
    // least `limit` once it is known to reach that far.
    int textHeight(int textWidth, int limit) const;
    // How tall the text itself may be within `maxHeight`; unlimited without one.
    int textCap() const;
    void forgetHeights();

    QMargins padding_;
    int maxHeight_ = 0;
    // Widget heights by text width, -1 standing for every width when lines do not wrap.
    mutable std::map<int, int> heights_;
    // The view lays its document out at its own width from its first resize on; until then the
    // document is free to be laid out at whatever width is asked about.
    bool laidOutByView_ = false;
};

}  // namespace kestrine
