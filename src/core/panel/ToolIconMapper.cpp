/*
 * Walks a fixed table for the tool's name and returns the symbol beside it, or a fallback when
 * nothing matches.
 */
#include "core/panel/ToolIconMapper.h"

#include <array>
#include <utility>

namespace kestrine {

std::string ToolIconMapper::icon(std::string_view toolName) {
    // The size must match the rows: a larger one leaves empty pairs, and an empty tool name would
    // then match one.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kIcons{{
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
    }};
    for (const auto& [name, symbol] : kIcons) {
        if (name == toolName)
            return std::string(symbol);
    }
    return "gearshape";
}

}  // namespace kestrine
