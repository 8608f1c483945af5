/*
 * Checks the Markdown parser at its three levels with tables of input and expected values.
 * parseAllBlocks cuts a text into blocks and leaves the text of tables and paragraphs raw;
 * parseTable cuts a table's text into rows and cells; parseInlineSpans cuts a line into styled
 * pieces. Results are compared as whole lists, so order, number and text of the pieces all count.
 */
#include <gtest/gtest.h>

#include "core/markdown/MarkdownParser.h"

namespace kestrine {
namespace {

using Kind = MarkdownBlock::Kind;

// The two numbers in a block are the heading level and the list indent, in that order. A kind that
// uses neither leaves both at 0.
MarkdownBlock heading(int level, std::string text) {
    return {Kind::heading, level, 0, std::move(text)};
}
MarkdownBlock code(std::string text) {
    return {Kind::codeBlock, 0, 0, std::move(text)};
}
MarkdownBlock table(std::string text) {
    return {Kind::table, 0, 0, std::move(text)};
}
MarkdownBlock item(int indent, std::string text) {
    return {Kind::listItem, 0, indent, std::move(text)};
}
MarkdownBlock paragraph(std::string text) {
    return {Kind::paragraph, 0, 0, std::move(text)};
}
MarkdownBlock divider() {
    return {Kind::divider, 0, 0, ""};
}

// Fences come before other rules: "# not a heading" inside one stays code, and a fence that is not
// closed takes the rest of the text. Blank lines at the start and end of the code are dropped but
// indentation stays, so the swift row begins with its four spaces. A fence in the middle of a line
// splits that line into three blocks, and the paragraphs around it keep their outer spaces.
TEST(MarkdownParser, Blocks) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<MarkdownBlock> blocks;
    };
    // The list indent is the number of leading space characters halved and rounded down: three
    // spaces give 1, four give 2. A tab counts as one character, so one tab gives 0 and two give
    // 1, and two no-break spaces give 1 although they take four bytes. Dividers are tried before
    // list items, or "- - -" would become an item. A carriage return is removed at the end of
    // headings and items, while a paragraph keeps it.
    const Case cases[] = {
        {"fence with a language tag", "```swift\n\n    let x = 1\n  y\n\n```", {code("    let x = 1\n  y")}},
        {"text around a fence",
         "before\n```\nx\n```\nafter",
         {paragraph("before"), code("x"), paragraph("after")}},
        {"unclosed fence runs to the end",
         "intro\n```py\ncode\n\n# not a heading",
         {paragraph("intro"), code("code\n\n# not a heading")}},
        {"fence on one line", "a ```x``` b", {paragraph("a "), code("x"), paragraph(" b")}},
        {"empty fence", "```\n```", {code("")}},
        {"lines of one paragraph", "one\n  two\nthree", {paragraph("one\n  two\nthree")}},
        {"blank line between paragraphs", "one\n\t\ntwo", {paragraph("one"), paragraph("two")}},
        {"headings of one to four",
         "# a\n## b\n### c\n#### d",
         {heading(1, "a"), heading(2, "b"), heading(3, "c"), heading(4, "d")}},
        {"five hashes, no space, indented", "##### e\n#f\n ## g", {paragraph("##### e\n#f\n ## g")}},
        {"list indents in pairs",
         "- a\n  - b\n   * c\n    + d\n\t- e\n\t\t- f",
         {item(0, "a"), item(1, "b"), item(1, "c"), item(2, "d"), item(0, "e"), item(1, "f")}},
        {"numbered items",
         "1. one\n12. twelve\n1) no",
         {item(0, "one"), item(0, "twelve"), paragraph("1) no")}},
        {"Unicode spaces indent", "\xC2\xA0\xC2\xA0- nbsp", {item(1, "nbsp")}},
        {"dividers before list items",
         "text\n---\n* * *\n- - -\n___",
         {paragraph("text"), divider(), divider(), divider(), divider()}},
        {"a list item ends a paragraph",
         "intro\n- a\nmore",
         {paragraph("intro"), item(0, "a"), paragraph("more")}},
        {"table between paragraphs",
         "intro\n| a | b |\n|---|:-:|\n  | 1 | 2 |\nafter",
         {paragraph("intro"), table("| a | b |\n|---|:-:|\n  | 1 | 2 |"), paragraph("after")}},
        {"table at the end", "| a |\n| b |", {table("| a |\n| b |")}},
        {"carriage returns end heading and item lines",
         "## Title\r\n- item\r\npara\r\n",
         {heading(2, "Title"), item(0, "item"), paragraph("para\r")}},
        {"blank lines only", "\n \n\t\n", {}},
        {"underscores and stars in text stay", "snake_case and 2 * 3", {paragraph("snake_case and 2 * 3")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkdownParser::parseAllBlocks(c.content), c.blocks) << c.name;
}

TEST(MarkdownParser, TableRows) {
    // The five lines give four rows, because the blank line is skipped. Spaces outside the outer
    // bars are dropped, those inside a cell stay. A backslash does not protect a bar: "a\|b" is
    // cut into " a\" and "b ".
    const auto rows =
        MarkdownParser::parseTable("| Name | Kind |\n|:-----|-----:|\n\n  | a\\|b | `x` |  \n| | : |");
    const std::vector<TableRow> expected = {
        {{" Name ", " Kind "}, false},
        {{":-----", "-----:"}, true},
        {{" a\\", "b ", " `x` "}, false},
        {{" ", " : "}, false},  // bars, spaces and colons without a dash are no separator
    };
    EXPECT_EQ(rows, expected);
    // A lone bar is one row with one empty cell, not a row without cells.
    EXPECT_EQ(MarkdownParser::parseTable("|"), (std::vector<TableRow>{{{""}, false}}));
}

TEST(MarkdownParser, InlineSpans) {
    using K = InlineSpan::Kind;
    struct Case {
        const char* text;
        std::vector<InlineSpan> spans;
    };
    // Spans are flat, so code within bold gets a kind of its own, boldCode. Where bold text also
    // holds code, "*b*" is split off as plain italic, but "**bold *it* here**" stays one bold span
    // with its stars. A marker that finds no partner becomes a plain span by itself and is not
    // joined with its neighbours: "2 * 3" gives three. Underscores are ordinary text, and "``"
    // gives an empty code span where an empty text gives no span.
    const Case cases[] = {
        {"plain text", {{K::plain, "plain text"}}},
        {"a **b** *c* ***d*** `e`",
         {{K::plain, "a "},
          {K::bold, "b"},
          {K::plain, " "},
          {K::italic, "c"},
          {K::plain, " "},
          {K::boldItalic, "d"},
          {K::plain, " "},
          {K::code, "e"}}},
        {"**bold `code` text**", {{K::bold, "bold "}, {K::boldCode, "code"}, {K::bold, " text"}}},
        {"**`whole`**", {{K::boldCode, "whole"}}},
        {"**a *b* `c`**", {{K::bold, "a "}, {K::italic, "b"}, {K::bold, " "}, {K::boldCode, "c"}}},
        {"**bold *it* here**", {{K::bold, "bold *it* here"}}},
        {"2 * 3", {{K::plain, "2 "}, {K::plain, "*"}, {K::plain, " 3"}}},
        {"snake_case_name __init__", {{K::plain, "snake_case_name __init__"}}},
        {"a*b*c", {{K::plain, "a"}, {K::italic, "b"}, {K::plain, "c"}}},
        {"`open", {{K::plain, "`"}, {K::plain, "open"}}},
        {"**open", {{K::plain, "**"}, {K::plain, "open"}}},
        {"***open", {{K::plain, "***"}, {K::plain, "open"}}},
        {"``", {{K::code, ""}}},
        {"`a*b*`", {{K::code, "a*b*"}}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkdownParser::parseInlineSpans(c.text), c.spans) << c.text;
}

}  // namespace
}  // namespace kestrine
