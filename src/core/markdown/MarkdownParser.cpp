/*
 * Cuts Markdown text into blocks, and block text into table rows or inline spans. parseAllBlocks
 * splits at code fences and hands what lies outside them to parseNonCodeBlocks, which sorts it
 * line by line and appends to the same list, so blocks stay in text order. parseTable and
 * parseInlineSpans are separate steps, not called from there, that take plain text such as a
 * block's. The one shared state is the set of compiled line patterns, which does not change once
 * built.
 */
#include "core/markdown/MarkdownParser.h"

#include <memory>

#include "core/util/LinePattern.h"
#include "core/util/Text.h"

namespace kestrine {
namespace {

constexpr std::string_view fence = "```";

// A pattern may be null: parseNonCodeBlocks tests each pointer first, so a null one only turns off
// that kind of line, which then falls through to the later tests.
struct LinePatterns {
    // The whitespace after the marks is required: "#tag" and "##### x" both stay paragraph text.
    std::unique_ptr<RE2> heading = LinePattern::compile("^(#{1,4})\\s+(.+)$");
    std::unique_ptr<RE2> listItem = LinePattern::compile("^(\\s*)([-*+]|\\d+\\.)\\s+(.+)$");
    // The nested repetition costs little, since RE2 matches in linear time without backtracking.
    std::unique_ptr<RE2> divider = LinePattern::compile("^(\\s*[-*_]\\s*){3,}$");
};

// Compiled on the first call and then reused; C++ makes the initialisation of a local static
// thread-safe.
const LinePatterns& linePatterns() {
    static const LinePatterns patterns;
    return patterns;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "é" is C3 A9: C3 counts, A9
// does not, which gives 1.
std::size_t codePointCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

// Returns at least one line: empty text gives one empty line, and "a\n" gives "a" and "". The
// views point into the given text, which must outlive them.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// The reverse of splitLines: line breaks go between lines, not after the last.
std::string joined(const std::vector<std::string_view>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    return text;
}

MarkdownBlock block(MarkdownBlock::Kind kind, std::string text, int level = 0, int indent = 0) {
    MarkdownBlock result;
    result.kind = kind;
    result.level = level;
    result.indent = indent;
    result.text = std::move(text);
    return result;
}

// Headings, list items, dividers, tables and paragraphs of text that holds no code fence.
void parseNonCodeBlocks(std::string_view text, std::vector<MarkdownBlock>& blocks) {
    const LinePatterns& patterns = linePatterns();
    // At most one of these two lists holds lines at a time: a table row flushes the paragraph
    // before it, and any other line flushes the table. Each flush comes before the next block is
    // added, which keeps the blocks in order.
    std::vector<std::string_view> paragraphLines;
    std::vector<std::string_view> tableLines;
    bool inTable = false;

    const auto flushParagraph = [&] {
        std::string paragraph = joined(paragraphLines);
        if (!Text::trimWhitespaceAndNewlines(paragraph).empty()) {
            blocks.push_back(block(MarkdownBlock::Kind::paragraph, std::move(paragraph)));
        }
        paragraphLines.clear();
    };
    const auto flushTable = [&] {
        if (tableLines.empty())
            return;
        blocks.push_back(block(MarkdownBlock::Kind::table, joined(tableLines)));
        tableLines.clear();
    };

    const std::vector<std::string_view> lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::string_view trimmed = LinePattern::trimHorizontalWhitespace(line);
        // A row needs both outer bars: "| a | b" is not one. The untrimmed line is stored, so
        // parseTable trims it again.
        if (trimmed.starts_with('|') && trimmed.ends_with('|')) {
            if (!inTable)
                flushParagraph();
            tableLines.push_back(line);
            inTable = true;
            // The code after the loop flushes only the paragraph, so a table that reaches the last
            // line must be flushed here.
            if (i + 1 == lines.size())
                flushTable();
            continue;
        }
        // The first line that is no row ends the table and is then sorted like any other line.
        if (inTable) {
            flushTable();
            inTable = false;
        }

        re2::StringPiece first, second, third;
        if (patterns.heading && RE2::PartialMatch(line, *patterns.heading, &first, &second)) {
            flushParagraph();
            blocks.push_back(
                block(MarkdownBlock::Kind::heading, second.as_string(), static_cast<int>(first.size())));
        } else if (patterns.divider && RE2::PartialMatch(line, *patterns.divider)) {
            // Tested before list items: "* * *" and "- - -" are dividers.
            flushParagraph();
            blocks.push_back(block(MarkdownBlock::Kind::divider, ""));
        } else if (patterns.listItem &&
                   RE2::PartialMatch(line, *patterns.listItem, &first, &second, &third)) {
            flushParagraph();
            // The indent is half the leading characters, rounded down: four spaces give 2, three
            // give 1.
            blocks.push_back(block(MarkdownBlock::Kind::listItem, third.as_string(), 0,
                                   static_cast<int>(codePointCount({first.data(), first.size()}) / 2)));
        } else if (!trimmed.empty()) {
            paragraphLines.push_back(line);
        } else {
            flushParagraph();
        }
    }
    flushParagraph();
}

}  // namespace

// Each pass consumes one opening and one closing fence, so the loop ends. "a\n```cpp\nx\n```\nb"
// gives paragraph "a", code "x" and paragraph "b".
std::vector<MarkdownBlock> MarkdownParser::parseAllBlocks(std::string_view content) {
    std::vector<MarkdownBlock> blocks;
    std::string_view rest = content;
    for (;;) {
        const std::size_t opening = rest.find(fence);
        if (opening == std::string_view::npos) {
            parseNonCodeBlocks(rest, blocks);
            return blocks;
        }
        if (opening > 0)
            parseNonCodeBlocks(rest.substr(0, opening), blocks);

        // The rest of the opening line is a language tag, never shown.
        std::string_view code = rest.substr(opening + fence.size());
        // With no line break left, nothing is dropped: "```x```" gives the code "x".
        if (const std::size_t lineEnd = code.find('\n'); lineEnd != std::string_view::npos) {
            code.remove_prefix(lineEnd + 1);
        }
        const std::size_t closing = code.find(fence);
        if (closing == std::string_view::npos) {
            // An unclosed fence runs to the end of the text.
            blocks.push_back(
                block(MarkdownBlock::Kind::codeBlock, std::string(LinePattern::trimLineBreaks(code))));
            return blocks;
        }
        blocks.push_back(block(MarkdownBlock::Kind::codeBlock,
                               std::string(LinePattern::trimLineBreaks(code.substr(0, closing)))));
        rest = code.substr(closing + fence.size());
    }
}

// "|a|b|" becomes the cells "a" and "b". Blank lines add no row.
std::vector<TableRow> MarkdownParser::parseTable(std::string_view text) {
    std::vector<TableRow> rows;
    for (const std::string_view line : splitLines(text)) {
        std::string_view inner = LinePattern::trimHorizontalWhitespace(line);
        if (inner.empty())
            continue;
        // The outer bars.
        inner.remove_prefix(1);
        // A line of a single "|" is already empty here, and remove_suffix on an empty view is
        // undefined.
        if (!inner.empty())
            inner.remove_suffix(1);

        TableRow row;
        bool hasDash = false;
        // Assumed until a character other than dash, bar, colon or space disproves it.
        row.isSeparator = true;
        for (const char c : inner) {
            if (c == '-')
                hasDash = true;
            if (c != '-' && c != '|' && c != ':' && c != ' ')
                row.isSeparator = false;
        }
        // The dash is required: "|  |" holds only allowed characters but is a row of blanks, while
        // "|---|:-:|" is a separator.
        row.isSeparator = row.isSeparator && hasDash;
        // The last cell is what follows the last inner bar, so a row has at least one cell, even
        // if empty.
        for (std::size_t start = 0;;) {
            const std::size_t bar = inner.find('|', start);
            row.cells.emplace_back(inner.substr(start, bar == std::string_view::npos ? bar : bar - start));
            if (bar == std::string_view::npos)
                break;
            start = bar + 1;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Scans from left to right for the next asterisk or backtick. A marker with no closing partner
// becomes plain text and the scan goes on right after it, so later markers can still pair up.
// Every branch moves position past the marker, which ends the loop. "a **b** `c`" gives plain "a
// ", bold "b", plain " " and code "c".
std::vector<InlineSpan> MarkdownParser::parseInlineSpans(std::string_view text) {
    using Kind = InlineSpan::Kind;
    std::vector<InlineSpan> spans;
    const auto add = [&spans](Kind kind, std::string_view runText) {
        spans.push_back(InlineSpan{kind, std::string(runText)});
    };

    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t marker = text.find_first_of("*`", position);
        if (marker == std::string_view::npos) {
            add(Kind::plain, text.substr(position));
            break;
        }
        if (marker > position)
            add(Kind::plain, text.substr(position, marker - position));
        const std::string_view rest = text.substr(marker);

        // Longer asterisk runs are tested before shorter ones, because "***" also starts with "**"
        // and "*".
        if (rest.starts_with('`')) {
            const std::size_t closing = text.find('`', marker + 1);
            if (closing == std::string_view::npos) {
                add(Kind::plain, "`");
                position = marker + 1;
            } else {
                // Code is taken verbatim: the asterisk in "`a*b`" opens nothing.
                add(Kind::code, text.substr(marker + 1, closing - marker - 1));
                position = closing + 1;
            }
        } else if (rest.starts_with("***")) {
            const std::size_t closing = text.find("***", marker + 3);
            if (closing == std::string_view::npos) {
                add(Kind::plain, "***");
                position = marker + 3;
            } else {
                add(Kind::boldItalic, text.substr(marker + 3, closing - marker - 3));
                position = closing + 3;
            }
        } else if (rest.starts_with("**")) {
            const std::size_t closing = text.find("**", marker + 2);
            if (closing == std::string_view::npos) {
                add(Kind::plain, "**");
                position = marker + 2;
                continue;
            }
            const std::string_view inner = text.substr(marker + 2, closing - marker - 2);
            // The size test keeps out a lone backtick, which both starts and ends with one.
            if (inner.size() > 2 && inner.starts_with('`') && inner.ends_with('`')) {
                add(Kind::boldCode, inner.substr(1, inner.size() - 2));
            } else if (inner.find('`') != std::string_view::npos) {
                // inner stops at the first "**", so it holds none itself and the recursion goes
                // one level deep. "**run `ls` now**" gives bold "run ", boldCode "ls" and bold "
                // now".
                for (InlineSpan span : parseInlineSpans(inner)) {
                    if (span.kind == Kind::code)
                        span.kind = Kind::boldCode;
                    if (span.kind == Kind::plain)
                        span.kind = Kind::bold;
                    spans.push_back(std::move(span));
                }
            } else {
                add(Kind::bold, inner);
            }
            position = closing + 2;
        } else {
            const std::size_t closing = text.find('*', marker + 1);
            if (closing == std::string_view::npos) {
                add(Kind::plain, "*");
                position = marker + 1;
            } else {
                add(Kind::italic, text.substr(marker + 1, closing - marker - 1));
                position = closing + 1;
            }
        }
    }
    return spans;
}

}  // namespace kestrine
