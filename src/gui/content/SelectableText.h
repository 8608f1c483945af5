#pragma once

#include <QMargins>
#include <QTextCharFormat>
#include <QTextEdit>

namespace kestrine {

// Read-only text the user can select and copy, as tall as its content at the width it is given (or
// at most `maxHeight`, then it scrolls vertically). Content goes in through appendText only, as
// plain text with a character format: nothing it shows is ever read as HTML or Markdown.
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

private:
    int contentHeight(int width) const;

    QMargins padding_;
    int maxHeight_ = 0;
};

}  // namespace kestrine
