#pragma once

namespace kestrine {

// The system colours the views are allowed to use, each with a light and a dark shade in the theme.
enum class NamedColor {
    blue,
    green,
    orange,
    red,
    purple,
    yellow,
    mint,
    cyan,
    teal,
    indigo,
    pink,
    gray,
    secondary,  // dimmed text
    tertiary,   // more dimmed text
    accent,
};

}  // namespace kestrine
