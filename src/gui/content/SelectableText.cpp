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
#include <utility>

#include "gui/content/TextExtentEstimate.h"
#include "gui/style/ThinScrollBarStyle.h"

namespace kestrine {
namespace {

// From this many characters on, the height of a text that is not capped comes from its fonts
// rather than from laying it out, and the view lays out only as much of it as it draws, the rest
// in the background as Qt's incremental layout goes on: below it, the whole layout takes about a
// millisecond.
constexpr int kEstimatedFrom = 10'000;
// How much wider a line may turn out, kerned, than the sum of its advances: an estimated line is
// taken to fit a width only with this much room to spare.
constexpr qreal kKerningAllowance = 0.03;
constexpr qreal kKerningAllowancePoints = 2;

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
    // Every font here is sized in pixels, so the layout needs no device to resolve them at its
    // resolution; with the view as its device it asks the view's screen for its resolution for
    // every run of text it lays out, a large part of laying out a long text.
    document()->documentLayout()->setPaintDevice(nullptr);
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

void SelectableText::appendParagraphs(const std::vector<Paragraph>& paragraphs) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    bool first = document()->isEmpty();
    for (const Paragraph& paragraph : paragraphs) {
        if (first)
            cursor.setBlockFormat(paragraph.format);
        else
            cursor.insertBlock(paragraph.format);
        first = false;
        for (const Run& run : paragraph.runs) {
            QString text = run.text;
            text.replace(u'\n', QChar::LineSeparator);
            cursor.insertText(text, run.format);
        }
    }
    cursor.endEditBlock();
    moveCursor(QTextCursor::Start);
    forgetHeights();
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
    unwrapped_.reset();
    // A text the view shows as laid out unwrapped goes back to the view's width: its lines may no
    // longer fit.
    if (laidOutByView_ && lineWrapMode() != QTextEdit::NoWrap && document()->pageSize().width() < 0)
        document()->setPageSize(QSizeF(viewport()->width(), -1));
}

SelectableText::Extent SelectableText::layOutDownTo(const QTextDocument& document, int limit) {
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

SelectableText::Extent SelectableText::layOut(int textWidth, int limit) const {
    QTextDocument* text = document();
    // The view is not told about the document being laid out at another width for a moment.
    const QSignalBlocker quiet(text->documentLayout());
    const QSizeF viewPage = text->pageSize();
    const bool otherWidth = lineWrapMode() != QTextEdit::NoWrap && viewPage.width() != textWidth;
    if (otherWidth)
        text->setTextWidth(textWidth);
    const Extent extent = layOutDownTo(*text, limit);
    if (otherWidth && laidOutByView_) {
        text->setPageSize(viewPage);
        // Laid out again as far as it is shown, as the view itself does when it is resized.
        layOutDownTo(*text, verticalScrollBar()->value() + viewport()->height());
    }
    return extent;
}

const SelectableText::Extent& SelectableText::unwrapped() const {
    if (!unwrapped_)
        unwrapped_ = estimateUnwrapped();
    if (!unwrapped_)
        unwrapped_ = layOut(-1, textCap());
    return *unwrapped_;
}

std::optional<SelectableText::Extent> SelectableText::estimateUnwrapped() const {
    if (lineWrapMode() == QTextEdit::NoWrap || textCap() != std::numeric_limits<int>::max() ||
        document()->characterCount() < kEstimatedFrom)
        return std::nullopt;
    const std::optional<TextExtentEstimate> estimate = estimateUnwrappedExtent(*document());
    if (!estimate)
        return std::nullopt;
    if (!laidOutByView_) {
        // Left unwrapped, the text is drawn as laid out so for as long as its lines fit the view
        // (keepsUnwrappedLayout), and Qt lays it out lazily, as far as it is drawn.
        const QSignalBlocker quiet(document()->documentLayout());
        document()->setTextWidth(-1);
    }
    return Extent{estimate->height, estimate->widestLine * (1 + kKerningAllowance) + kKerningAllowancePoints};
}

int SelectableText::heightForWidth(int width) const {
    const int textWidth = lineWrapMode() == QTextEdit::NoWrap
                              ? -1
                              : std::max(width - padding_.left() - padding_.right() - 2 * frameWidth(), 1);
    if (const auto known = heights_.find(textWidth); known != heights_.end())
        return known->second;
    const int cap = textCap();
    // At a width that holds the widest line, no line wraps: the text is as tall as it is unwrapped.
    const Extent& natural = unwrapped();
    const int textHeight = textWidth < 0 || std::ceil(natural.widestLine) <= textWidth
                               ? natural.height
                               : layOut(textWidth, cap).height;
    const int height = std::min(textHeight, cap) + padding_.top() + padding_.bottom() + 2 * frameWidth();
    return heights_.emplace(textWidth, maxHeight_ > 0 ? std::min(height, maxHeight_) : height).first->second;
}

int SelectableText::textCap() const {
    if (maxHeight_ <= 0)
        return std::numeric_limits<int>::max();
    return std::max(maxHeight_ - padding_.top() - padding_.bottom() - 2 * frameWidth(), 0);
}

QSize SelectableText::sizeHint() const {
    // The widest line, down to the cap of a capped text: unwrapped until the view lays the text
    // out at a width of its own, then as the view wraps it.
    qreal idealWidth = unwrapped().widestLine;
    if (laidOutByView_ && lineWrapMode() != QTextEdit::NoWrap && document()->pageSize().width() >= 0 &&
        std::ceil(idealWidth) > document()->textWidth())
        idealWidth = layOutDownTo(*document(), textCap()).widestLine;
    const int ideal =
        static_cast<int>(std::ceil(idealWidth)) + padding_.left() + padding_.right() + 2 * frameWidth();
    const int width = std::min(ideal, 640);
    return {width, heightForWidth(width)};
}

QSize SelectableText::minimumSizeHint() const {
    // Until the view has a width of its own, as tall as at the width it prefers.
    return {20, laidOutByView_ ? heightForWidth(std::max(width(), 20)) : sizeHint().height()};
}

void SelectableText::resizeEvent(QResizeEvent* event) {
    if (keepsUnwrappedLayout(viewport()->width())) {
        // Told that only the height changed, the view fits its scroll ranges to the text as it is
        // laid out instead of laying it out again at the new width.
        QResizeEvent sameWidth(event->size(), QSize(event->size().width(), event->oldSize().height()));
        QTextEdit::resizeEvent(&sameWidth);
    } else {
        QTextEdit::resizeEvent(event);
    }
    // A new width can change how many lines the text takes, and the first one the minimum height.
    if (!std::exchange(laidOutByView_, true) || heightForWidth(width()) != height())
        updateGeometry();
}

bool SelectableText::keepsUnwrappedLayout(int textWidth) const {
    return lineWrapMode() != QTextEdit::NoWrap && document()->pageSize().width() < 0 && unwrapped_ &&
           textCap() == std::numeric_limits<int>::max() && std::ceil(unwrapped_->widestLine) <= textWidth;
}

void SelectableText::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        forgetHeights();
}

}  // namespace kestrine
