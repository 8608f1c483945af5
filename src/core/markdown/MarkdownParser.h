#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrine {

// The small subset of Markdown the agent writes, cut into blocks and inline runs. Everything the
// parser does not recognise is kept exactly as written. Plain logic: the view only draws the result.

struct MarkdownBlock {
    enum class Kind { heading, codeBlock, table, listItem, paragraph, divider };
    Kind kind = Kind::paragraph;
    int level = 0;     // heading: 1 to 4
    int indent = 0;    // listItem: leading characters / 2
    std::string text;  // heading and listItem text, code, table lines, paragraph lines; empty for divider

    bool operator==(const MarkdownBlock&) const = default;
};

struct TableRow {
    std::vector<std::string> cells;  // untrimmed
    bool isSeparator = false;

    bool operator==(const TableRow&) const = default;
};

struct InlineSpan {
    enum class Kind { plain, bold, italic, boldItalic, code, boldCode };
    Kind kind = Kind::plain;
    std::string text;

    bool operator==(const InlineSpan&) const = default;
};

class MarkdownParser {
public:
    static std::vector<MarkdownBlock> parseAllBlocks(std::string_view content);
    static std::vector<TableRow> parseTable(std::string_view text);
    static std::vector<InlineSpan> parseInlineSpans(std::string_view text);
};

}  // namespace kestrine
