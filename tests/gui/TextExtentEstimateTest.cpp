/*
 * Compares the estimated size of an unwrapped text document with the size Qt's own layout gives
 * it. Each case builds a document, takes the estimate, then lays the document out and measures it:
 * the height must agree to the pixel, the width within a small tolerance. The second test holds
 * the other half of the contract, that the estimate is empty for content it can't measure by
 * adding up characters. The helpers build documents either through a Markdown view or directly
 * with a cursor.
 */
#include "gui/content/TextExtentEstimate.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>
#include <functional>
#include <memory>

#include "gui/content/MarkdownText.h"
#include "gui/content/SelectableText.h"
#include "gui/style/Theme.h"

namespace kestrine {
namespace {

QTextCharFormat formatIn(const QFont& font) {
    QTextCharFormat format;
    format.setFont(font);
    return format;
}

// A font of an installed family (scripts/install-deps installs them), not a stand-in for it.
QFont family(const QString& name, int pixelSize) {
    // A missing family would be replaced by Qt without an error, and the case would then pass or
    // fail on another font's leading. EXPECT lets the case run on but marks the test as failed.
    QFont font(name);
    font.setPixelSize(pixelSize);
    EXPECT_TRUE(QFontInfo(font).family().startsWith(name)) << name.toStdString() << " is not installed";
    return font;
}

// The document of the one text a Markdown view gathers its headings, paragraphs and items into,
// the view kept alive with it.
std::shared_ptr<QTextDocument> markdownDocument(const std::string& markdown) {
    auto view = std::make_shared<MarkdownText>(markdown, Theme::font(TextStyle::body));
    // This shared_ptr shares ownership of the view but points at the document. The document
    // belongs to a widget inside the view, so it must not be deleted by itself, and it lives as
    // long as the returned pointer does.
    return std::shared_ptr<QTextDocument>(view, view->findChild<SelectableText*>("text")->document());
}

std::shared_ptr<QTextDocument> documentOf(const std::function<void(QTextCursor&)>& write) {
    auto document = std::make_shared<QTextDocument>();
    // Qt's default margin of 4 on each side would otherwise add 8 to the measured height.
    document->setDocumentMargin(0);
    QTextCursor cursor(document.get());
    write(cursor);
    return document;
}

// The widest line as the document's own layout draws it.
qreal widestLaidOut(const QTextDocument& document) {
    // Reads lines that exist only once the document has been laid out. The caller asks for the
    // document's size first, which brings the layout up to date.
    qreal widest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (int i = 0; i < block.layout()->lineCount(); ++i)
            widest = std::max(widest,
                              block.layout()->lineAt(i).x() + block.layout()->lineAt(i).naturalTextWidth());
    }
    return widest;
}

TEST(TextExtentEstimateTest, IsAsTallAsTheLaidOutTextAndAboutAsWide) {
    // The document is held as a function, so each one is built only when the loop reaches its
    // case. The lambdas that capture by reference use `body`, which outlives the array.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<QTextDocument>()> document;
    };
    const QTextCharFormat body = formatIn(Theme::font(TextStyle::body));
    const Case cases[] = {
        {"a plan: headings of every level, items at three depths, inline runs, a line break",
         [] {
             return markdownDocument(
                 "# Migrate the billing service\n\nFirst the ledger, then the **invoices**.\nA second "
                 "line.\n\n"
                 "## Phase 1\n\n- Move `inv_1` to the **new** ledger\n  - keep *the old* one\n    - for a "
                 "***week***\n- Drop `**bold code**`\n\n### Checks\n\n#### Last\n\n1. Run the tests\n2. Ship "
                 "it");
         }},
        {"code lines in a fixed-pitch font, blank ones among them",
         [] {
             return documentOf([](QTextCursor& cursor) {
                 // Every \n starts a new block, so this gives five, of which the second and the
                 // last are empty. An empty block still takes up a line's height.
                 cursor.insertText("int main() {\n\n    return 0;\n}\n",
                                   formatIn(Theme::monospacedFont(TextStyle::caption)));
             });
         }},
        {"a line of two sizes, a line break ending a run and one ending the text",
         [&] {
             return documentOf([&](QTextCursor& cursor) {
                 cursor.insertText("small then ", formatIn(Theme::font(TextStyle::caption)));
                 // QChar::LineSeparator breaks the line without ending the block. The block
                 // therefore has three lines: one mixing both sizes, one small, and an empty one
                 // after the final separator.
                 cursor.insertText(QString("large") + QChar::LineSeparator,
                                   formatIn(Theme::font(TextStyle::title)));
                 cursor.insertText(QString("small again") + QChar::LineSeparator,
                                   formatIn(Theme::font(TextStyle::caption)));
             });
         }},
        {"margins: a first block's top margin, collapsed pairs, the last one's bottom margin, an empty block",
         [&] {
             return documentOf([&](QTextCursor& cursor) {
                 // Of two margins that meet, Qt keeps the larger. The gaps between the four blocks
                 // are thus max(4, 9) = 9, max(4, 1) = 4 and max(0, 9) = 9.
                 QTextBlockFormat spaced;
                 spaced.setTopMargin(9);
                 spaced.setBottomMargin(4);
                 cursor.setBlockFormat(spaced);
                 cursor.insertText("one", body);
                 cursor.insertBlock(spaced);
                 cursor.insertText("two", body);
                 QTextBlockFormat tight;
                 tight.setTopMargin(1);
                 cursor.insertBlock(tight);
                 // Follows another insertBlock with no text between, which leaves the `tight`
                 // block empty.
                 cursor.insertBlock(spaced);
                 cursor.insertText("four", body);
             });
         }},
        {"fonts with a leading, and one whose leading is negative, in lines of one block",
         [] {
             return documentOf([](QTextCursor& cursor) {
                 // The separators keep lines in one block, while each \n ends it. The case thus
                 // has four blocks: the serif, the mono, regular with bold, and two families
                 // sharing a single line.
                 cursor.insertText(QString("serif with a leading") + QChar::LineSeparator + "on two lines\n",
                                   formatIn(family("C059", 13)));
                 cursor.insertText(
                     QString("mono with a negative one") + QChar::LineSeparator + "that breaks its line\n",
                     formatIn(family("Nimbus Mono PS", 13)));
                 QFont nimbusBold = family("Nimbus Sans", 14);
                 nimbusBold.setWeight(QFont::Bold);
                 cursor.insertText("regular and ", formatIn(family("Nimbus Sans", 14)));
                 cursor.insertText(QString("bold") + QChar::LineSeparator + "of one font\n",
                                   formatIn(nimbusBold));
                 cursor.insertText("both ", formatIn(family("URW Gothic", 15)));
                 cursor.insertText("in one line", formatIn(family("Nimbus Mono PS", 13)));
             });
         }},
        {"indents and letter spacing",
         [&] {
             return documentOf([&](QTextCursor& cursor) {
                 QTextBlockFormat hanging;
                 hanging.setLeftMargin(40);
                 // The text indent applies to the first line only: it starts at 40 - 12 = 28, the
                 // line after the break at 40.
                 hanging.setTextIndent(-12);
                 cursor.setBlockFormat(hanging);
                 QFont spaced = Theme::font(TextStyle::body);
                 // Adds 1.5 pixels to each character, so the bullet and its no-break space come
                 // out 3 pixels wider than without spacing.
                 spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
                 cursor.insertText("\u2022\u00A0", formatIn(spaced));
                 cursor.insertText(QString("an item") + QChar::LineSeparator + "that breaks its line", body);
             });
         }},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<QTextDocument> document = c.document();
        // Taken before the layout below is set up, so the estimate has to come from the document's
        // content alone.
        const std::optional<TextExtentEstimate> estimate = estimateUnwrappedExtent(*document);
        ASSERT_TRUE(estimate) << c.name;
        document->documentLayout()->setPaintDevice(nullptr);
        // A width of -1 turns wrapping off, so lines end only where the text itself breaks, which
        // is the extent being estimated.
        document->setTextWidth(-1);
        // The layout's height may be fractional and is rounded up, so 61.2 has to be estimated as
        // 62. One pixel of difference fails.
        EXPECT_EQ(estimate->height, static_cast<int>(std::ceil(document->size().height()))) << c.name;
        const qreal laidOut = widestLaidOut(*document);
        // The slack is 2 % plus one pixel: a line laid out 300 wide may be estimated anywhere from
        // 293 to 307.
        EXPECT_NEAR(estimate->widestLine, laidOut, 0.02 * laidOut + 1) << c.name;
    }
}

TEST(TextExtentEstimateTest, GivesNothingForTextTheLayoutDrawsOtherwiseThanCharacterByCharacter) {
    const QTextCharFormat body = formatIn(Theme::font(TextStyle::body));
    const struct {
        const char* name;
        QString text;
    } texts[] = {
        {"a tab", "key\tvalue"},
        {"a combining accent", "cafe\u0301"},
        {"a format character", "abc\u202Edef"},
        {"Arabic, shaped in context", "\u0645\u0631\u062D\u0628\u0627"},
        {"an emoji beyond the basic plane", "done \U0001F389"},
        {"a character only a fallback font has", "\u4E2D\u6587"},
    };
    for (const auto& t : texts) {
        const auto document = documentOf([&](QTextCursor& cursor) { cursor.insertText(t.text, body); });
        EXPECT_FALSE(estimateUnwrappedExtent(*document)) << t.name;
    }

    // From here on the text is plain or absent, so the refusal has to come from the document's
    // structure or alignment.
    const auto list = documentOf([&](QTextCursor& cursor) {
        cursor.insertList(QTextListFormat::ListDisc);
        cursor.insertText("an item", body);
    });
    EXPECT_FALSE(estimateUnwrappedExtent(*list)) << "a list";
    const auto table = documentOf([&](QTextCursor& cursor) { cursor.insertTable(2, 2); });
    EXPECT_FALSE(estimateUnwrappedExtent(*table)) << "a table";
    // The same body font gets an estimate in the test above, so only the alignment can be the
    // reason for the refusal here.
    const auto centred = documentOf([&](QTextCursor& cursor) {
        QTextBlockFormat centre;
        centre.setAlignment(Qt::AlignHCenter);
        cursor.setBlockFormat(centre);
        cursor.insertText("centred", body);
    });
    EXPECT_FALSE(estimateUnwrappedExtent(*centred)) << "centred";
}

}  // namespace
}  // namespace kestrine
