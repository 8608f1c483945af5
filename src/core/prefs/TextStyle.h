#pragma once

namespace kestrine {

// The named text styles every view draws with; the GUI theme gives each a concrete size and weight.
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    subheadline,
    body,
    callout,
    footnote,
    caption,
    caption2,
};

}  // namespace kestrine
