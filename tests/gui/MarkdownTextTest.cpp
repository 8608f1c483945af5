#include "gui/content/MarkdownText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>
#include <QTextBlock>
#include <QTextDocument>

#include "gui/style/RoundedBox.h"
#include "gui/content/SelectableText.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {
namespace {

struct Fragment {
    QString text;
    QTextCharFormat format;
};

std::vector<Fragment> runsOf(const SelectableText* text) {
    std::vector<Fragment> runs;
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            runs.push_back({it.fragment().text(), it.fragment().charFormat()});
        }
    }
    return runs;
}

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
        "| a | b |\n|---|:-:|\n| 1 | 2 |\n",
        kBase);
    const auto blocks = blocksOf(view);
    const std::vector<QString> expected{"heading",  "heading", "paragraph", "listItem", "listItem",
                                        "listItem", "divider", "codeBlock", "table"};
    ASSERT_EQ(namesOf(blocks), expected);
    EXPECT_EQ(blocks[0]->property("level"), 1);
    EXPECT_EQ(blocks[1]->property("level"), 2);
    const auto title = runsOf(static_cast<SelectableText*>(blocks[0]));
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].format.font().pixelSize(), Theme::pixelSize(TextStyle::title));
    EXPECT_EQ(title[0].format.font().weight(), QFont::Bold);
    EXPECT_EQ(runsOf(static_cast<SelectableText*>(blocks[1]))[0].format.font().pixelSize(),
              Theme::pixelSize(TextStyle::title2));

    // One paragraph, drawn on its two lines.
    EXPECT_EQ(static_cast<SelectableText*>(blocks[2])->toPlainText(), "Some text\nsecond line");

    // Every list item gets the bullet, numbered ones too; four spaces make indent 2.
    EXPECT_EQ(blocks[3]->property("indent"), 0);
    EXPECT_EQ(blocks[4]->property("indent"), 2);
    EXPECT_EQ(blocks[4]->layout()->contentsMargins().left(), 32);
    const auto* bullet = blocks[5]->findChild<StyledLabel*>("bullet");
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->text(), "\u2022");
    EXPECT_EQ(blocks[5]->findChild<SelectableText*>()->toPlainText(), "numbered");

    // The language tag is dropped, blank lines around the code trimmed, indentation kept.
    const auto* code = blocks[7]->findChild<SelectableText*>("code");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->toPlainText(), "let x = 1\n  indented");
    EXPECT_TRUE(runsOf(code)[0].format.font().fixedPitch());
    EXPECT_EQ(runsOf(code)[0].format.font().pixelSize(), Theme::pixelSize(TextStyle::caption));
    EXPECT_EQ(code->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_EQ(code->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST(MarkdownTextTest, TablesShowAHeaderASeparatorRuleAndPlainCells) {
    MarkdownText view("| Name | **Kind** |\n| --- | :-: |\n| `x` | one |\n| y | two |", kBase);
    const auto blocks = blocksOf(view);
    ASSERT_EQ(namesOf(blocks), std::vector<QString>{"table"});
    const QLayout* rows = blocks[0]->layout();
    ASSERT_EQ(rows->count(), 4);
    EXPECT_EQ(rows->itemAt(0)->widget()->objectName(), "tableHeaderRow");
    EXPECT_EQ(rows->itemAt(1)->widget()->objectName(), "tableSeparator");
    EXPECT_EQ(rows->itemAt(2)->widget()->objectName(), "tableRow");
    EXPECT_EQ(rows->itemAt(3)->widget()->objectName(), "tableRow");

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
    MarkdownText view("plain **bold `code` text** *it* `x`\n\n- item\n\n```\nblock\n```\n\n| a |\n| b |",
                      kBase, red);
    const auto blocks = blocksOf(view);
    ASSERT_EQ(namesOf(blocks), (std::vector<QString>{"paragraph", "listItem", "codeBlock", "table"}));

    const auto runs = runsOf(static_cast<SelectableText*>(blocks[0]));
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
    EXPECT_EQ(runs[2].format.font().weight(), QFont::Bold);
    EXPECT_EQ(runs[2].format.foreground().color(), Theme::color(NamedColor::accent));
    EXPECT_TRUE(runs[5].format.font().italic());
    EXPECT_TRUE(runs[7].format.font().fixedPitch());
    EXPECT_EQ(runs[7].format.font().weight(), QFont::Normal);
    EXPECT_EQ(runs[7].format.font().pixelSize(), Theme::pixelSize(TextStyle::body));

    EXPECT_EQ(runsOf(blocks[1]->findChild<SelectableText*>())[0].format.foreground().color(), red);
    EXPECT_EQ(blocks[1]->findChild<StyledLabel*>("bullet")->namedColor(), NamedColor::secondary);
    EXPECT_FALSE(
        runsOf(blocks[2]->findChild<SelectableText*>())[0].format.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_FALSE(
        runsOf(blocks[3]->findChild<SelectableText*>())[0].format.hasProperty(QTextFormat::ForegroundBrush));
}

TEST(MarkdownTextTest, AgentTextIsNeverReadAsMarkupAndStaysSelectable) {
    MarkdownText view("<b>not bold</b> &amp; <img src=x>\n\n# <i>title</i>", kBase);
    const auto blocks = blocksOf(view);
    ASSERT_EQ(blocks.size(), 2u);
    const auto* paragraph = static_cast<SelectableText*>(blocks[0]);
    EXPECT_EQ(paragraph->toPlainText(), "<b>not bold</b> &amp; <img src=x>");
    EXPECT_EQ(runsOf(paragraph)[0].format.font().weight(), QFont::Normal);
    EXPECT_EQ(static_cast<SelectableText*>(blocks[1])->toPlainText(), "<i>title</i>");
    EXPECT_TRUE(paragraph->isReadOnly());
    EXPECT_TRUE(paragraph->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(MarkdownTextTest, EmptyAndBlankContentDrawNothing) {
    for (const char* content : {"", "\n\n", "   \n\t\n"}) {
        MarkdownText view(content, kBase);
        EXPECT_EQ(view.layout()->count(), 0) << '"' << content << '"';
    }
}

TEST(MarkdownTextTest, FollowsTheAppearance) {
    QApplication::setPalette(Theme::lightPalette());
    QWidget panel;
    auto* view = new MarkdownText("`code`", kBase, std::nullopt, &panel);
    const auto lightAccent =
        runsOf(static_cast<SelectableText*>(blocksOf(*view)[0]))[0].format.foreground().color();
    QApplication::setPalette(Theme::darkPalette());
    // The change arrives as posted events; the rebuild it causes is posted in turn.
    QApplication::processEvents();
    QApplication::processEvents();
    const auto darkAccent =
        runsOf(static_cast<SelectableText*>(blocksOf(*view)[0]))[0].format.foreground().color();
    QApplication::setPalette(Theme::lightPalette());
    EXPECT_EQ(lightAccent, QColor(0x00, 0x7A, 0xFF));
    EXPECT_EQ(darkAccent, QColor(0x0A, 0x84, 0xFF));
}

}  // namespace
}  // namespace kestrine
