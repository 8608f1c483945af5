// Agent-written Markdown: blocks, then tables and inline runs as the view asks for them.
#include <cstdint>

#include "FuzzSupport.h"
#include "core/markdown/MarkdownParser.h"

using namespace kestrine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content = fuzz::text(data, size);
    for (const MarkdownBlock& block : MarkdownParser::parseAllBlocks(content)) {
        if (block.kind == MarkdownBlock::Kind::table) {
            for (const TableRow& row : MarkdownParser::parseTable(block.text)) {
                // The spans are dropped: for cells the target checks only that parsing returns
                // without crashing or throwing.
                for (const std::string& cell : row.cells)
                    MarkdownParser::parseInlineSpans(cell);
            }
        } else {
            // The bound is on each span alone, not on their sum: for a block of 10 bytes, a span
            // of 11 would mean that text was added.
            for (const InlineSpan& span : MarkdownParser::parseInlineSpans(block.text))
                fuzz::require(span.text.size() <= block.text.size(), "a span is part of its block");
        }
    }
    return 0;
}
