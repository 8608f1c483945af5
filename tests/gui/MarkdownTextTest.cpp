/*
 * These tests build a MarkdownText from a Markdown string and check what it drew, without showing
 * it on screen. The helpers walk from the view to its block widgets in layout order, then from a
 * text widget to its paragraphs, and from a paragraph to its runs of equal format. The tests
 * compare block names or counts before they index into blocks, since the casts to SelectableText
 * are unchecked. Positions, margins and fonts are read from the QTextDocument, so they are the
 * values that Qt lays out with.
 */
#include "gui/content/MarkdownText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

#include "gui/content/SelectableText.h"
#include "gui/style/RoundedBox.h"
#include "gui/style/Theme.h"

namespace kestrine {
namespace {

// A copy of a run's text and format, which stays usable after the block iterator has moved on.
struct Fragment {
    QString text;
    QTextCharFormat format;
};

// Qt splits a block where the character format changes, so one entry is the longest stretch of one
// format. An empty paragraph gives an empty vector, so callers that take run 0 need a paragraph
// with text.
std::vector<Fragment> runsOf(const QTextBlock& block) {
    std::vector<Fragment> runs;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        runs.push_back({it.fragment().text(), it.fragment().charFormat()});
    return runs;
}

// Strings the runs of all paragraphs together in document order. Paragraph breaks leave no trace
// in the result, so use paragraphsOf where it matters which paragraph a run is in.
std::vector<Fragment> runsOf(const SelectableText* text) {
    std::vector<Fragment> runs;
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
        for (Fragment& run : runsOf(block))
            runs.push_back(std::move(run));
    }
    return runs;
}

// The paragraphs of a text, top to bottom.
std::vector<QTextBlock> paragraphsOf(const QWidget* text) {
    // The cast is not checked at run time: the widget passed in has to be a SelectableText, such
    // as a block whose name was found to be "text".
    std::vector<QTextBlock> paragraphs;
    for (QTextBlock block = static_cast<const SelectableText*>(text)->document()->begin(); block.isValid();
         block = block.next())
        paragraphs.push_back(block);
    return paragraphs;
}

// Takes the blocks from the layout, not from the child list, so their order is the order on
// screen. A layout item that is not a widget would give a null entry, which namesOf would then
// dereference.
std::vector<QWidget*> blocksOf(const MarkdownText& view) {
    std::vector<QWidget*> blocks;
    for (int i = 0; i < view.layout()->count(); ++i)
        blocks.push_back(view.layout()->itemAt(i)->widget());
    return blocks;
}

std::vector<QString> namesOf(const std::vector<QWidget*>& blocks) {
    std::vector<QString> names;
    for (QWidget* block : blocks)
        names.push_back(block->objectName());
    return names;
}

const QFont kBase = Theme::font(TextStyle::body);
// The bullet and a no-break space, two characters in all. The no-break space keeps a line from
// breaking between the bullet and the first word.
const QString kBullet = QStringLiteral("\u2022\u00A0");

// A heading paragraph: its text, its level, and its first run's font size and weight.
void expectHeading(const QTextBlock& heading, const QString& text, int level, TextStyle style,
                   QFont::Weight weight) {
    // Run 0 is read without a bounds check, so the heading must not be empty. The text is added to
    // the later messages because several headings go through this helper.
    EXPECT_EQ(heading.text(), text);
    EXPECT_EQ(heading.blockFormat().headingLevel(), level) << text.toStdString();
    EXPECT_EQ(runsOf(heading)[0].format.font().pixelSize(), Theme::pixelSize(style)) << text.toStdString();
    EXPECT_EQ(runsOf(heading)[0].format.font().weight(), weight) << text.toStdString();
}

TEST(MarkdownTextTest, DrawsEveryBlockKindInOrder) {
    MarkdownText view(
        "# Title\n"
        "## Section\n"
        "Some text\nsecond line\n"
        "\n"
        "- item\n"
        "    - nested\n"
        "1. numbered\n"
        "---\n"
        "```swift\n\nlet x = 1\n  indented\n\n```\n"
        "| a | b |\n|---|:-:|\n| 1 | 2 |\n"
        "### After the table\n"
        "closing words\n",
        kBase);
    // Headings, paragraphs and list items in a row are the paragraphs of one text.
    const auto blocks = blocksOf(view);
    // The first six paragraphs share one text widget, so thirteen lines of varied Markdown come
    // down to five blocks. A divider, a code block or a table ends the running text, and what
    // follows starts a new one.
    const std::vector<QString> expected{"text", "divider", "codeBlock", "table", "text"};
    ASSERT_EQ(namesOf(blocks), expected);

    // Title, Section, the two-line paragraph, item, nested and numbered make six.
    const auto first = paragraphsOf(blocks[0]);
    ASSERT_EQ(first.size(), 6u);
    expectHeading(first[0], "Title", 1, TextStyle::title, QFont::Bold);
    expectHeading(first[1], "Section", 2, TextStyle::title2, QFont::Bold);
    // Blocks stand 6 points apart, and a heading a little further from what is above it; a heading
    // at the top of a text has its space above as the text's padding.
    EXPECT_EQ(static_cast<SelectableText*>(blocks[0])->viewport()->geometry().top(), 4);
    // The usual 6 points plus 4 more for a level 2 heading. The Title has the same extra 4, but as
    // padding, since nothing stands above it.
    EXPECT_EQ(first[1].blockFormat().topMargin(), 10);
    EXPECT_EQ(first[2].blockFormat().topMargin(), 6);

    // One paragraph, drawn on its two lines.
    EXPECT_EQ(first[2].text(), QString("Some text") + QChar::LineSeparator + "second line");
    // Qt gives level 0 to a paragraph that is not a heading.
    EXPECT_EQ(first[2].blockFormat().headingLevel(), 0);

    // Every list item gets the bullet, numbered ones too, and four spaces make indent 2.
    EXPECT_EQ(first[3].text(), kBullet + "item");
    EXPECT_EQ(first[4].text(), kBullet + "nested");
    // Two indent steps of 16 points. Taking the difference cancels the room for the bullet, which
    // is part of both margins.
    EXPECT_EQ(first[4].blockFormat().leftMargin() - first[3].blockFormat().leftMargin(), 32);
    EXPECT_EQ(first[5].text(), kBullet + "numbered");
    EXPECT_EQ(first[5].blockFormat().topMargin(), 6);

    // The language tag is dropped, blank lines around the code trimmed, indentation kept.
    const auto* code = blocks[2]->findChild<SelectableText*>("code");
    // Stops the test here if the code is not found, because the lines below dereference the
    // pointer.
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->toPlainText(), "let x = 1\n  indented");
    EXPECT_TRUE(runsOf(code)[0].format.font().fixedPitch());
    EXPECT_EQ(runsOf(code)[0].format.font().pixelSize(), Theme::pixelSize(TextStyle::caption));
    EXPECT_EQ(code->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_EQ(code->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // After the table, a text of its own, opening with its heading.
    const auto last = paragraphsOf(blocks[4]);
    ASSERT_EQ(last.size(), 2u);
    expectHeading(last[0], "After the table", 3, TextStyle::title3, QFont::DemiBold);
    // A level 3 heading gets 2 extra points where levels 1 and 2 get 4, and here too they become
    // padding at the top of the text.
    EXPECT_EQ(static_cast<SelectableText*>(blocks[4])->viewport()->geometry().top(), 2);
    EXPECT_EQ(last[1].text(), "closing words");
    EXPECT_EQ(last[1].blockFormat().topMargin(), 6);
}

TEST(MarkdownTextTest, ListItemsHangTheirBulletAndWrapUnderTheirText) {
    const std::string words = "a list item long enough to wrap onto a second line in a narrow text";
    MarkdownText view("- " + words + "\n  - " + words, kBase);
    auto* text = static_cast<SelectableText*>(blocksOf(view)[0]);
    // Fixes the wrap width and lays the document out, so the line positions below do not depend on
    // the size of a widget that is never shown.
    text->document()->setTextWidth(200);
    const auto items = paragraphsOf(text);
    ASSERT_EQ(items.size(), 2u);
    // The loop index doubles as the expected indent: no leading spaces give indent 0, two give
    // indent 1, which starts 16 points in.
    for (int indent = 0; indent < 2; ++indent) {
        const QTextLayout* lines = items[indent].layout();
        ASSERT_GT(lines->lineCount(), 1) << indent;
        // The bullet at the indentation, the text 4 points behind it, wrapped lines under the text.
        EXPECT_EQ(lines->lineAt(0).x(), 16 * indent) << indent;
        // The x position after the two characters of the bullet prefix, which is where the item's
        // own text begins.
        const qreal textStart = lines->lineAt(0).cursorToX(kBullet.size());
        // The bullet's width is rounded up before the 4 points are added. If it were 5.3 points
        // wide, the nested item's text would start at 16 + 6 + 4 = 26. The tolerance absorbs the
        // rounding of the text layout.
        EXPECT_NEAR(textStart,
                    16 * indent + std::ceil(QFontMetricsF(kBase).horizontalAdvance(QChar(0x2022))) + 4, 0.05)
            << indent;
        EXPECT_NEAR(lines->lineAt(1).x(), textStart, 0.05) << indent;
        // At least four characters, of which two are the prefix. A line broken right behind the
        // bullet would fall short of that.
        EXPECT_GT(lines->lineAt(0).textLength(), kBullet.size() + 1) << "the first word stays by the bullet";
    }
}

TEST(MarkdownTextTest, TablesShowAHeaderASeparatorRuleAndPlainCells) {
    MarkdownText view("| Name | **Kind** |\n| --- | :-: |\n| `x` | one |\n| y | two |", kBase);
    const auto blocks = blocksOf(view);
    ASSERT_EQ(namesOf(blocks), std::vector<QString>{"table"});
    const QLayout* rows = blocks[0]->layout();
    // The Markdown has four lines and the layout four items, but the line of dashes becomes a
    // rule, not a row of cells.
    ASSERT_EQ(rows->count(), 4);
    EXPECT_EQ(rows->itemAt(0)->widget()->objectName(), "tableHeaderRow");
    EXPECT_EQ(rows->itemAt(1)->widget()->objectName(), "tableSeparator");
    EXPECT_EQ(rows->itemAt(2)->widget()->objectName(), "tableRow");
    EXPECT_EQ(rows->itemAt(3)->widget()->objectName(), "tableRow");

    // findChildren lists the cells in child order, so index 1 is the second column.
    const auto header = rows->itemAt(0)->widget()->findChildren<SelectableText*>("tableCell");
    ASSERT_EQ(header.size(), 2);
    EXPECT_EQ(header[1]->toPlainText(), "**Kind**");  // no inline styling inside cells
    EXPECT_EQ(runsOf(header[0])[0].format.font().weight(), QFont::DemiBold);
    const auto body = rows->itemAt(2)->widget()->findChildren<SelectableText*>("tableCell");
    ASSERT_EQ(body.size(), 2);
    EXPECT_EQ(body[0]->toPlainText(), "`x`");
    EXPECT_EQ(runsOf(body[0])[0].format.font().weight(), QFont::Normal);
}

TEST(MarkdownTextTest, InlineRunsTakeTheirFontsAndTheTextColourReachesOnlyInlineText) {
    const QColor red(200, 0, 0);
    MarkdownText view(
        "plain **bold `code` text** *it* `x`\n\n- item with `code`\n\n```\nblock\n```\n\n| a |\n| b |", kBase,
        red);
    const auto blocks = blocksOf(view);
    // The paragraph and the list item share a text despite the blank line between them, and two
    // piped lines make a table even without a line of dashes.
    ASSERT_EQ(namesOf(blocks), (std::vector<QString>{"text", "codeBlock", "table"}));
    const auto paragraphs = paragraphsOf(blocks[0]);
    ASSERT_EQ(paragraphs.size(), 2u);

    // Comparing all the texts at once shows the whole split when it is wrong, and it guards the
    // fixed indices used below.
    const auto runs = runsOf(paragraphs[0]);
    std::vector<QString> texts;
    for (const Fragment& run : runs)
        texts.push_back(run.text);
    // Adjacent runs of one format merge into one fragment; the formats tell them apart.
    ASSERT_EQ(texts, (std::vector<QString>{"plain ", "bold ", "code", " text", " ", "it", " ", "x"}));
    EXPECT_EQ(runs[0].format.font().weight(), QFont::Normal);
    EXPECT_EQ(runs[0].format.foreground().color(), red);
    EXPECT_EQ(runs[1].format.font().weight(), QFont::Bold);
    EXPECT_EQ(runs[1].format.foreground().color(), red);
    EXPECT_TRUE(runs[2].format.font().fixedPitch());
    // Code inside bold text stays bold, while the code on its own in run 7 has normal weight.
    EXPECT_EQ(runs[2].format.font().weight(), QFont::Bold);
    EXPECT_EQ(runs[2].format.foreground().color(), Theme::color(NamedColor::accent));
    EXPECT_TRUE(runs[5].format.font().italic());
    EXPECT_TRUE(runs[7].format.font().fixedPitch());
    EXPECT_EQ(runs[7].format.font().weight(), QFont::Normal);
    EXPECT_EQ(runs[7].format.font().pixelSize(), Theme::pixelSize(TextStyle::body));
    EXPECT_EQ(runs[7].format.foreground().color(), Theme::color(NamedColor::accent));

    // In a list item: the bullet in the base font and the secondary colour, the text as anywhere.
    const auto item = runsOf(paragraphs[1]);
    ASSERT_EQ(item.size(), 3u);
    EXPECT_EQ(item[0].text, kBullet);
    EXPECT_EQ(item[0].format.foreground().color(), Theme::color(NamedColor::secondary));
    EXPECT_EQ(item[0].format.font().family(), kBase.family());
    EXPECT_EQ(item[0].format.font().pixelSize(), kBase.pixelSize());
    EXPECT_EQ(item[1].text, "item with ");
    EXPECT_EQ(item[1].format.foreground().color(), red);
    EXPECT_EQ(item[2].text, "code");
    EXPECT_TRUE(item[2].format.font().fixedPitch());
    EXPECT_EQ(item[2].format.foreground().color(), Theme::color(NamedColor::accent));

    // Asks whether a colour was set at all, since foreground() would return a default brush either
    // way. Without the property the text takes its colour from the palette.
    EXPECT_FALSE(
        runsOf(blocks[1]->findChild<SelectableText*>())[0].format.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_FALSE(
        runsOf(blocks[2]->findChild<SelectableText*>())[0].format.hasProperty(QTextFormat::ForegroundBrush));
}

TEST(MarkdownTextTest, AgentTextIsNeverReadAsMarkupAndStaysSelectable) {
    MarkdownText view("<b>not bold</b> &amp; <img src=x>\n\n# <i>title</i>", kBase);
    const auto blocks = blocksOf(view);
    ASSERT_EQ(blocks.size(), 1u);
    const auto* text = static_cast<SelectableText*>(blocks[0]);
    // Tags and the entity come through letter for letter, yet the # is gone: Markdown is read and
    // HTML is not.
    EXPECT_EQ(text->toPlainText(), "<b>not bold</b> &amp; <img src=x>\n<i>title</i>");
    EXPECT_EQ(runsOf(text)[0].format.font().weight(), QFont::Normal);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(MarkdownTextTest, ASelectionRunsAcrossHeadingsParagraphsAndListItems) {
    MarkdownText view("## Steps\nFirst line\nsecond line\n\n- one\n- `two`\n\n```\ncode\n```", kBase);
    auto* text = static_cast<SelectableText*>(blocksOf(view)[0]);
    text->selectAll();
    text->copy();
    // The copy differs from the document's own characters: the line separator inside the paragraph
    // becomes a newline, and the no-break space behind the bullet a plain space. The code block is
    // a widget of its own and so not part of the selection.
    EXPECT_EQ(QApplication::clipboard()->text(), "Steps\nFirst line\nsecond line\n\u2022 one\n\u2022 two");
}

TEST(MarkdownTextTest, EmptyAndBlankContentDrawNothing) {
    // The layout must exist even when there is nothing to put in it, as the count is read from it.
    for (const char* content : {"", "\n\n", "   \n\t\n"}) {
        MarkdownText view(content, kBase);
        EXPECT_EQ(view.layout()->count(), 0) << '"' << content << '"';
    }
}

TEST(MarkdownTextTest, FollowsTheAppearance) {
    // Sets a known start, whatever palette was in force before.
    QApplication::setPalette(Theme::lightPalette());
    QWidget panel;
    auto* view = new MarkdownText("- `code`", kBase, std::nullopt, &panel);
    // Looks the blocks up afresh on each call, because a rebuild may replace the widgets and a
    // kept pointer would dangle. Run 0 is the bullet and run 1 the code.
    const auto colours = [view] {
        const auto runs = runsOf(static_cast<SelectableText*>(blocksOf(*view)[0]));
        return std::pair(runs[0].format.foreground().color(), runs[1].format.foreground().color());
    };
    const auto light = colours();
    QApplication::setPalette(Theme::darkPalette());
    // The change arrives as posted events; the rebuild it causes is posted in turn.
    QApplication::processEvents();
    QApplication::processEvents();
    const auto dark = colours();
    // Puts the light palette back for the tests that run after this one, as the palette belongs to
    // the whole application.
    QApplication::setPalette(Theme::lightPalette());
    EXPECT_EQ(light.second, QColor(0x00, 0x7A, 0xFF));
    EXPECT_EQ(dark.second, QColor(0x0A, 0x84, 0xFF));
    EXPECT_NE(light.first, dark.first);  // the bullet's secondary colour
}

}  // namespace
}  // namespace kestrine
