#include "gui/content/SelectableText.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>
#include <memory>

namespace kestrine {

SelectableText::SelectableText(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Text to read and copy, like a label: no caret, and no stop in the tab chain.
    setCursorWidth(0);
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    document()->setDocumentMargin(0);
    // The surface behind the text belongs to the container.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette transparent = palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparent);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SelectableText::appendText(const QString& text, const QTextCharFormat& format) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, format);
    // The view's own caret was carried along to the end; a long text should open at its top.
    moveCursor(QTextCursor::Start);
    updateGeometry();
}

void SelectableText::setPadding(const QMargins& padding) {
    padding_ = padding;
    setViewportMargins(padding);
    updateGeometry();
}

void SelectableText::setNoWrap() {
    setLineWrapMode(QTextEdit::NoWrap);
    updateGeometry();
}

void SelectableText::setMaxHeight(int maxHeight) {
    maxHeight_ = maxHeight;
    setVerticalScrollBarPolicy(maxHeight > 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    updateGeometry();
}

int SelectableText::contentHeight(int width) const {
    const int textWidth = width - padding_.left() - padding_.right() - 2 * frameWidth();
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setTextWidth(lineWrapMode() == QTextEdit::NoWrap ? -1 : std::max(textWidth, 1));
    const int height = static_cast<int>(std::ceil(copy->size().height()));
    return height + padding_.top() + padding_.bottom() + 2 * frameWidth();
}

int SelectableText::heightForWidth(int width) const {
    const int height = contentHeight(width);
    return maxHeight_ > 0 ? std::min(height, maxHeight_) : height;
}

QSize SelectableText::sizeHint() const {
    std::unique_ptr<QTextDocument> copy(document()->clone());
    const int ideal = static_cast<int>(std::ceil(copy->idealWidth())) + padding_.left() + padding_.right() +
                      2 * frameWidth();
    const int width = std::min(ideal, 640);
    return {width, heightForWidth(width)};
}

QSize SelectableText::minimumSizeHint() const {
    return {20, heightForWidth(std::max(width(), 20))};
}

void SelectableText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    // A new width can change how many lines the text takes.
    if (heightForWidth(width()) != height())
        updateGeometry();
}

}  // namespace kestrine
