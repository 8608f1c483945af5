/*
 * Checks the lookup from tool name to symbol name, covering the known tools and the names that
 * must fall back to the gear.
 */
#include "core/panel/ToolIconMapper.h"

#include <gtest/gtest.h>

namespace kestrine {
namespace {

TEST(ToolIconMapperTest, MapsEveryKnownToolAndFallsBackToTheGear) {
    // The near misses guard against a looser comparison: "Web" and "WebSearchX" would find an icon
    // if prefixes counted, and "Bash " would if blanks were trimmed.
    const std::pair<const char*, const char*> cases[] = {
        {"Bash", "terminal"},
        {"Edit", "pencil"},
        {"Write", "doc.badge.plus"},
        {"Read", "doc.text"},
        {"Glob", "magnifyingglass"},
        {"Grep", "text.magnifyingglass"},
        {"Agent", "person.2"},
        {"WebFetch", "globe"},
        {"WebSearch", "globe.badge.chevron.backward"},
        {"NotebookEdit", "book"},
        // Exact comparison: case, blanks and partial names fall through.
        {"bash", "gearshape"},
        {"Bash ", "gearshape"},
        {"WebSearchX", "gearshape"},
        {"Web", "gearshape"},
        {"", "gearshape"},
        {"mcp__github__create_issue", "gearshape"},
    };
    for (const auto& [tool, symbol] : cases)
        EXPECT_EQ(ToolIconMapper::icon(tool), symbol) << '"' << tool << '"';
}

}  // namespace
}  // namespace kestrine
