/*
 * Checks that SelectableText reports the height its text really takes at a given width, without
 * copying the document or laying out more of it than it has to. The expected heights come from
 * `heightOnItsOwn`, which does the slow thing on purpose: it clones the document and lays out the
 * clone in full. How much work the widget did is read from two signs, the documents counted by
 * `OtherDocumentsBuilt` and the line counts of the text blocks, which stay at zero until a block
 * is laid out. Tests about the shown text therefore show a window and process events before they
 * look at blocks, heights or scroll bars.
 */
#include "gui/content/SelectableText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <set>

#include "gui/style/Theme.h"

namespace kestrine {
namespace {

// Sees every text document other than `own` that gets parts of its own (a root frame, a layout)
// while it watches: each is a document built, a copy of the text laid out anew.
class OtherDocumentsBuilt : public QObject {
public:
    // Filters on the application object, so events to other objects are seen as well and not just
    // those to one document. QApplication must exist, and the watching lasts as long as this
    // object does.
    explicit OtherDocumentsBuilt(const QTextDocument* own) : own_(own) { qApp->installEventFilter(this); }
    ~OtherDocumentsBuilt() override { qApp->removeEventFilter(this); }
    int count() const { return static_cast<int>(built_.size()); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        // ChildAdded goes to the parent, so the receiver is the document that gained a part. The
        // set counts a document once however many parts it gains.
        if (event->type() == QEvent::ChildAdded && receiver != own_ && qobject_cast<QTextDocument*>(receiver))
            built_.insert(receiver);
        // False lets the event travel on, so watching does not change what is watched.
        return false;
    }

private:
    const QTextDocument* own_;
    std::set<const QObject*> built_;
};

// Each line ends in a line feed, so the document gets one more block than `count`, and that last
// block is empty: `lines(400)` gives 401 blocks.
QString lines(int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString("line %1 of a text that is long enough to wrap in a narrow box\n").arg(i);
    return text;
}

QTextCharFormat bodyFormat() {
    QTextCharFormat format;
    format.setFont(Theme::font(TextStyle::body));
    return format;
}

// What the text takes when laid out on its own at `width`: a copy of the document, laid out in full.
int heightOnItsOwn(const SelectableText& text, int width, QMargins padding, int maxHeight) {
    // The clone has the same text and formats but a layout of its own, so measuring it leaves the
    // widget's layout alone.
    std::unique_ptr<QTextDocument> copy(text.document()->clone());
    // A text width of -1 tells Qt not to wrap. Otherwise the padding comes off, but never below 1:
    // at width 20 with 10 on each side nothing is left, and 1 is used.
    copy->setTextWidth(text.lineWrapMode() == QTextEdit::NoWrap
                           ? -1
                           : std::max(width - padding.left() - padding.right(), 1));
    // The text height is rounded up before the padding is added: 33.2 with 6 above and 6 below
    // gives 46.
    const int height = static_cast<int>(std::ceil(copy->size().height())) + padding.top() + padding.bottom();
    // The cap covers the padded height, and 0 means no cap.
    return maxHeight > 0 ? std::min(height, maxHeight) : height;
}

TEST(SelectableTextTest, AskingTheHeightAgainAndAgainNeverCopiesTheText) {
    SelectableText text;
    text.setPadding(QMargins(10, 10, 10, 10));
    text.setMaxHeight(300);
    text.appendText(lines(2000), bodyFormat());

    // A layout pass asks for the same few widths many times over.
    const OtherDocumentsBuilt copies(text.document());
    // The 2000 lines are taller than the cap at each of these widths, so 300 is the answer
    // throughout. At 20 the padding takes up the whole width.
    for (int pass = 0; pass < 10; ++pass) {
        for (const int width : {20, 300, 634}) {
            EXPECT_EQ(text.heightForWidth(width), 300);
        }
        text.sizeHint();
        text.minimumSizeHint();
    }
    // The widget's own document is left out of the count, so zero means that no other document was
    // built or laid out on the way.
    EXPECT_EQ(copies.count(), 0);
}

TEST(SelectableTextTest, AShownCappedTextIsLaidOutNoFurtherThanItsCapToTellItsSize) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* text = new SelectableText;
    text->setPadding(QMargins(10, 10, 10, 10));
    text->setMaxHeight(300);
    text->appendText(lines(2000), bodyFormat());
    column->addWidget(text);
    window.resize(600, 400);
    window.show();
    QApplication::processEvents();
    // The last block is empty, but even an empty block has one line once it is laid out. Zero
    // lines therefore means that the layout has not reached the end.
    const auto lastLaidOut = [text] { return text->document()->lastBlock().layout()->lineCount() > 0; };
    // If showing the window had already laid out everything, the checks below could not tell what
    // the size questions do.
    ASSERT_FALSE(lastLaidOut());

    text->sizeHint();
    EXPECT_FALSE(lastLaidOut());
    // A width other than the shown one, which must not drive the layout to the end either.
    EXPECT_EQ(text->heightForWidth(300), 300);
    EXPECT_FALSE(lastLaidOut());
}

TEST(SelectableTextTest, TheHeightIsWhatTheTextTakesAtThatWidth) {
    struct Case {
        const char* name;
        QString text;
        bool noWrap;
        int maxHeight;
    };
    const Case cases[] = {
        {"one word", "word", false, 0},
        {"a paragraph that wraps", lines(1).repeated(6).remove('\n'), false, 0},
        {"many lines", lines(40), false, 0},
        {"a long text, measured from its fonts where its lines fit", lines(200), false, 0},
        {"capped, taller than the cap", lines(400), false, 120},
        {"capped, shorter than the cap", "two\nlines", false, 120},
        {"code that does not wrap", lines(12), true, 0},
    };
    // Different values sideways and up and down, so a mix-up of the two would change the result.
    const QMargins padding(10, 6, 10, 6);
    for (const Case& c : cases) {
        SelectableText text;
        text.setPadding(padding);
        if (c.noWrap)
            text.setNoWrap();
        text.setMaxHeight(c.maxHeight);
        text.appendText(c.text, bodyFormat());
        // 140 comes twice, with other widths in between, so a remembered height must still be
        // matched to the width it was measured for.
        for (const int width : {20, 140, 400, 700, 140}) {
            EXPECT_EQ(text.heightForWidth(width), heightOnItsOwn(text, width, padding, c.maxHeight))
                << c.name << " at " << width;
        }

        // More text and another font are measured anew.
        text.appendText(lines(3), bodyFormat());
        // The text now mixes two fonts, so a height worked out from a single line height would be
        // wrong. The title lands in the empty block that the last line feed left behind.
        QTextCharFormat large;
        large.setFont(Theme::font(TextStyle::title));
        text.appendText("a title at the end", large);
        for (const int width : {140, 400, 700}) {
            EXPECT_EQ(text.heightForWidth(width), heightOnItsOwn(text, width, padding, c.maxHeight))
                << c.name << " with more text at " << width;
        }
    }
}

TEST(SelectableTextTest, ALongTextIsLaidOutAsFarAsItIsDrawnAndEndsWhereItsLastLineDoes) {
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* text = new SelectableText;
    text->appendText(lines(400), bodyFormat());
    area.setWidget(text);
    area.resize(700, 300);
    area.show();
    QApplication::processEvents();
    const QTextBlock last =
        text->document()->lastBlock().previous();  // the one after the last line feed is empty
    EXPECT_EQ(last.layout()->lineCount(), 0) << "laid out beyond what is shown";
    // The height is already that of the full text, although the blocks further down have no lines
    // yet.
    EXPECT_EQ(text->height(), heightOnItsOwn(*text, text->width(), QMargins(), 0));

    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_EQ(last.layout()->lineCount(), 1) << "the end is drawn once scrolled to";
    const QTextBlock end = text->document()->lastBlock();
    // The bottom edge of the empty last block must meet the widget's bottom edge. A height that
    // was off would leave a gap below the text or cut off its end.
    EXPECT_EQ(std::ceil(end.layout()->position().y() + end.layout()->boundingRect().height()),
              text->height());

    // Narrower than its lines, it wraps and is measured as laid out.
    area.resize(200, 300);
    QApplication::processEvents();
    EXPECT_GT(last.layout()->lineCount(), 1);
    EXPECT_EQ(text->height(), heightOnItsOwn(*text, text->width(), QMargins(), 0));
}

// Whether every line of the text as the view shows it fits in the view.
bool linesFit(const SelectableText& text) {
    for (QTextBlock block = text.document()->begin(); block.isValid(); block = block.next()) {
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            // Uses the width of the text itself and not the width the line was given to fill. The
            // half pixel allows for rounding.
            if (line.x() + line.naturalTextWidth() > text.viewport()->width() + 0.5)
                return false;
        }
    }
    return true;
}

// Blocks that are not laid out add nothing, so the sum is meaningful once the events of a shown
// window have been processed.
int lineCount(const SelectableText& text) {
    int count = 0;
    for (QTextBlock block = text.document()->begin(); block.isValid(); block = block.next())
        count += block.layout()->lineCount();
    return count;
}

TEST(SelectableTextTest, AShownTextWrapsAtTheViewsWidthOnceItsLinesNoLongerFit) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* text = new SelectableText;
    text->appendText("a short line\nanother short line", bodyFormat());
    column->addWidget(text);
    column->addStretch();
    // Resizing alone leaves the layout pending. The events have to run before lines and heights
    // are read.
    const auto show = [&window](int width) {
        window.resize(width, 600);
        window.show();
        QApplication::processEvents();
    };

    show(400);
    EXPECT_EQ(lineCount(*text), 2);
    EXPECT_TRUE(linesFit(*text));
    EXPECT_EQ(text->height(), heightOnItsOwn(*text, text->width(), QMargins(), 0));
    // All of it is shown: there is nothing to scroll inside it.
    EXPECT_EQ(text->verticalScrollBar()->maximum(), 0);

    // Narrower than its lines.
    show(60);
    EXPECT_GT(lineCount(*text), 2);
    EXPECT_TRUE(linesFit(*text));
    EXPECT_EQ(text->height(), heightOnItsOwn(*text, text->width(), QMargins(), 0));

    // Shown anew with lines that fit, and then a line that does not.
    window.hide();
    // A second view starts out with lines that fit and then grows, which tests the switch to
    // wrapping through added text instead of a narrower window.
    auto* longer = new SelectableText;
    longer->appendText("a short line\nanother short line", bodyFormat());
    delete column->replaceWidget(text, longer);  // the layout item that held it is ours to free
    // `replaceWidget` takes the old view out of the layout but does not delete it.
    delete text;
    show(400);
    EXPECT_EQ(lineCount(*longer), 2);
    // There is no line feed in front, so this continues the second line. The document still has
    // two blocks, and any line beyond two comes from wrapping.
    longer->appendText(" and then a sentence much too long to stand on one line at this width", bodyFormat());
    QApplication::processEvents();
    EXPECT_GT(lineCount(*longer), 2);
    EXPECT_TRUE(linesFit(*longer));
    EXPECT_EQ(longer->height(), heightOnItsOwn(*longer, longer->width(), QMargins(), 0));
    EXPECT_EQ(longer->verticalScrollBar()->maximum(), 0);
}

TEST(SelectableTextTest, AWidgetFontChangeIsMeasuredAnew) {
    // A short text, and one long enough to be measured from its fonts; 3000 points hold its lines.
    for (const int count : {5, 200}) {
        SelectableText text;
        // A format without a font makes the text follow the widget's font, unlike `bodyFormat`,
        // which would hide the change made below.
        text.appendText(lines(count), QTextCharFormat());  // in the widget's own font
        const int before = text.heightForWidth(3000);
        QFont larger = text.font();
        larger.setPixelSize(40);
        // Heights measured before this call belong to the old font and must not be given out
        // again.
        text.setFont(larger);
        EXPECT_GT(text.heightForWidth(3000), before) << count << " lines";
        for (const int width : {300, 3000})
            EXPECT_EQ(text.heightForWidth(width), heightOnItsOwn(text, width, QMargins(), 0))
                << count << " lines";
    }
}

TEST(SelectableTextTest, MeasuringAnotherWidthLeavesTheShownTextAsItWas) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* text = new SelectableText;
    text->setMaxHeight(200);
    text->appendText(lines(300), bodyFormat());
    column->addWidget(text);
    window.resize(500, 300);
    window.show();
    QApplication::processEvents();
    // Scrolled to the middle, because at the top a view that jumped back to the start would look
    // unchanged. The assertion below makes sure there was something to scroll.
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum() / 2);
    const int scrolled = text->verticalScrollBar()->value();
    const qreal shownWidth = text->document()->textWidth();
    ASSERT_GT(scrolled, 0);

    // The results are ignored. What counts is that measuring at 180 leaves the wrap width and
    // scroll position of the shown text alone.
    text->heightForWidth(180);
    text->sizeHint();
    QApplication::processEvents();

    EXPECT_EQ(text->document()->textWidth(), shownWidth);
    EXPECT_EQ(text->verticalScrollBar()->value(), scrolled);
}

}  // namespace
}  // namespace kestrine
