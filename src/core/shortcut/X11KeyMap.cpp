#include "core/shortcut/X11KeyMap.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/shortcut/GlobalShortcut.h"

namespace kestrine {
namespace {

constexpr std::uint32_t functionKey(int number) {
    return 0xffbe + static_cast<std::uint32_t>(number - 1);
}
constexpr std::uint32_t keypadDigit(int digit) {
    return 0xffb0 + static_cast<std::uint32_t>(digit);
}

// macOS virtual key code → keysym. The letters, digits and punctuation are the lower-case (unshifted)
// symbols, which is how X names the key a grab needs. The Help key sits where PC keyboards have
// Insert, and the ISO key beside the left Shift yields "less" on X.
constexpr std::array<std::pair<int, std::uint32_t>, 100> table = {{
    {0, 'a'},
    {1, 's'},
    {2, 'd'},
    {3, 'f'},
    {4, 'h'},
    {5, 'g'},
    {6, 'z'},
    {7, 'x'},
    {8, 'c'},
    {9, 'v'},
    {10, '<'},
    {11, 'b'},
    {12, 'q'},
    {13, 'w'},
    {14, 'e'},
    {15, 'r'},
    {16, 'y'},
    {17, 't'},
    {18, '1'},
    {19, '2'},
    {20, '3'},
    {21, '4'},
    {22, '6'},
    {23, '5'},
    {24, '='},
    {25, '9'},
    {26, '7'},
    {27, '-'},
    {28, '8'},
    {29, '0'},
    {30, ']'},
    {31, 'o'},
    {32, 'u'},
    {33, '['},
    {34, 'i'},
    {35, 'p'},
    {37, 'l'},
    {38, 'j'},
    {39, '\''},
    {40, 'k'},
    {41, ';'},
    {42, '\\'},
    {43, ','},
    {44, '/'},
    {45, 'n'},
    {46, 'm'},
    {47, '.'},
    {49, ' '},
    {50, '`'},
    {36, 0xff0d},   // Return
    {48, 0xff09},   // Tab
    {51, 0xff08},   // BackSpace (the Mac's Delete)
    {53, 0xff1b},   // Escape
    {114, 0xff63},  // Insert (Help)
    {115, 0xff50},  // Home
    {116, 0xff55},  // Page Up
    {117, 0xffff},  // Delete (forward)
    {119, 0xff57},  // End
    {121, 0xff56},  // Page Down
    {123, 0xff51},  // Left
    {124, 0xff53},  // Right
    {125, 0xff54},  // Down
    {126, 0xff52},  // Up
    {122, functionKey(1)},
    {120, functionKey(2)},
    {99, functionKey(3)},
    {118, functionKey(4)},
    {96, functionKey(5)},
    {97, functionKey(6)},
    {98, functionKey(7)},
    {100, functionKey(8)},
    {101, functionKey(9)},
    {109, functionKey(10)},
    {103, functionKey(11)},
    {111, functionKey(12)},
    {105, functionKey(13)},
    {107, functionKey(14)},
    {113, functionKey(15)},
    {106, functionKey(16)},
    {64, functionKey(17)},
    {79, functionKey(18)},
    {80, functionKey(19)},
    {90, functionKey(20)},
    {82, keypadDigit(0)},
    {83, keypadDigit(1)},
    {84, keypadDigit(2)},
    {85, keypadDigit(3)},
    {86, keypadDigit(4)},
    {87, keypadDigit(5)},
    {88, keypadDigit(6)},
    {89, keypadDigit(7)},
    {91, keypadDigit(8)},
    {92, keypadDigit(9)},
    {65, 0xffae},  // keypad .
    {67, 0xffaa},  // keypad *
    {69, 0xffab},  // keypad +
    {75, 0xffaf},  // keypad /
    {76, 0xff8d},  // keypad Enter
    {78, 0xffad},  // keypad -
    {81, 0xffbd},  // keypad =
}};

constexpr std::uint32_t isoLeftTab = 0xfe20;  // what X names Tab with Shift held
constexpr std::uint32_t tab = 0xff09;

// A US keyboard's symbols with Shift held, each above the unshifted symbol of the same key. "<" is
// not here: X gives that name to the ISO key beside the left Shift, which the table maps.
constexpr std::string_view shiftedSymbols = "~!@#$%^&*()_+{}|:\">?";
constexpr std::string_view unshiftedSymbols = "`1234567890-=[]\\;'./";
static_assert(shiftedSymbols.size() == unshiftedSymbols.size());

}  // namespace

std::optional<std::uint32_t> X11KeyMap::keysym(int macKeyCode) {
    for (const auto& [code, symbol] : table) {
        if (code == macKeyCode)
            return symbol;
    }
    return std::nullopt;
}

std::optional<int> X11KeyMap::macKeyCode(std::uint32_t keysym) {
    for (const auto& [code, symbol] : table) {
        if (symbol == keysym)
            return code;
    }
    if (keysym >= 'A' && keysym <= 'Z')
        return macKeyCode(keysym - 'A' + 'a');
    if (keysym == isoLeftTab)
        return macKeyCode(tab);
    if (keysym < 0x80) {
        const std::size_t at = shiftedSymbols.find(static_cast<char>(keysym));
        if (at != std::string_view::npos)
            return macKeyCode(std::uint32_t(unshiftedSymbols[at]));
    }
    return std::nullopt;
}

std::uint16_t X11KeyMap::modifiers(std::uint32_t hotKeyModifiers) {
    using Carbon = GlobalShortcut::HotKeyModifier;
    std::uint16_t mask = 0;
    if (hotKeyModifiers & Carbon::command)
        mask |= Mask::control;
    if (hotKeyModifiers & Carbon::shift)
        mask |= Mask::shift;
    if (hotKeyModifiers & Carbon::option)
        mask |= Mask::mod1;
    if (hotKeyModifiers & Carbon::control)
        mask |= Mask::mod4;
    return mask;
}

}  // namespace kestrine
