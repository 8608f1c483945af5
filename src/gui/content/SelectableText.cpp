#include "gui/content/SelectableText.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>
#include <limits>

#include "gui/style/ThinScrollBarStyle.h"

namespace kestrine {
namespace {

// How far down a document reaches and how wide its widest line is, over the part laid out.
struct Extent {
    int height = 0;
    qreal widestLine = 0;
};

// Lays the document out block by block until it reaches `limit`; the rest stays to be laid out
// when it is needed. Without a limit, or when the limit is not reached, the whole document.
Extent layOutDownTo(const QTextDocument& document, int limit) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    if (limit < std::numeric_limits<int>::max()) {
        Extent part;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            part.height = static_cast<int>(std::ceil(layout->blockBoundingRect(block).bottom()));
            const QTextLayout* lines = block.layout();
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                part.widestLine = std::max(part.widestLine, line.x() + line.naturalTextWidth());
            }
            if (part.height >= limit)
                return part;
        }
    }
    return {static_cast<int>(std::ceil(layout->documentSize().height())), document.idealWidth()};
}

}  // namespace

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
    connect(this, &QTextEdit::textChanged, this, [this] { forgetHeights(); });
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
    forgetHeights();
    updateGeometry();
}

void SelectableText::setNoWrap() {
    setLineWrapMode(QTextEdit::NoWrap);
    // Switching the wrap mode has the view lay the document out at its own width.
    laidOutByView_ = true;
    forgetHeights();
    updateGeometry();
}

void SelectableText::setMaxHeight(int maxHeight) {
    maxHeight_ = maxHeight;
    setVerticalScrollBarPolicy(maxHeight > 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (maxHeight > 0 && !qobject_cast<ThinScrollBarStyle*>(verticalScrollBar()->style()))
        ThinScrollBarStyle::apply(verticalScrollBar());
    forgetHeights();
    updateGeometry();
}

void SelectableText::forgetHeights() {
    heights_.clear();
}

int SelectableText::textHeight(int textWidth, int limit) const {
    QTextDocument* text = document();
    // The view is not told about the document being laid out at another width for a moment.
    const QSignalBlocker quiet(text->documentLayout());
    const QSizeF viewPage = text->pageSize();
    const bool otherWidth = textWidth >= 0 && viewPage.width() != textWidth;
    if (otherWidth)
        text->setTextWidth(textWidth);
    const int height = layOutDownTo(*text, limit).height;
    if (otherWidth && laidOutByView_) {
        text->setPageSize(viewPage);
        // Laid out again as far as it is shown, as the view itself does when it is resized.
        layOutDownTo(*text, verticalScrollBar()->value() + viewport()->height());
    }
    return height;
}

int SelectableText::heightForWidth(int width) const {
    const int textWidth = lineWrapMode() == QTextEdit::NoWrap
                              ? -1
                              : std::max(width - padding_.left() - padding_.right() - 2 * frameWidth(), 1);
    if (const auto known = heights_.find(textWidth); known != heights_.end())
        return known->second;
    const int cap = textCap();
    const int height =
        std::min(textHeight(textWidth, cap), cap) + padding_.top() + padding_.bottom() + 2 * frameWidth();
    return heights_.emplace(textWidth, maxHeight_ > 0 ? std::min(height, maxHeight_) : height).first->second;
}

int SelectableText::textCap() const {
    if (maxHeight_ <= 0)
        return std::numeric_limits<int>::max();
    return std::max(maxHeight_ - padding_.top() - padding_.bottom() - 2 * frameWidth(), 0);
}

QSize SelectableText::sizeHint() const {
    // The widest line as the view lays the text out, down to the cap of a capped text; nothing
    // before the view has laid it out.
    const qreal idealWidth = laidOutByView_ ? layOutDownTo(*document(), textCap()).widestLine : 0;
    const int ideal =
        static_cast<int>(std::ceil(idealWidth)) + padding_.left() + padding_.right() + 2 * frameWidth();
    const int width = std::min(ideal, 640);
    return {width, heightForWidth(width)};
}

QSize SelectableText::minimumSizeHint() const {
    return {20, heightForWidth(std::max(width(), 20))};
}

void SelectableText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    laidOutByView_ = true;
    // A new width can change how many lines the text takes.
    if (heightForWidth(width()) != height())
        updateGeometry();
}

void SelectableText::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        forgetHeights();
}

}  // namespace kestrine
