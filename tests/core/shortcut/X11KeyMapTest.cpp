#include "core/shortcut/X11KeyMap.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>

#include "core/shortcut/GlobalShortcut.h"

namespace kestrine {
namespace {

TEST(X11KeyMap, KeyCodesGiveTheKeysymOfTheSameKey) {
    // Keysym values as X defines them.
    const std::vector<std::pair<int, std::uint32_t>> cases = {
        {0, 0x61},     {11, 0x62},    {6, 0x7a},     {29, 0x30},    {18, 0x31},    {22, 0x36},
        {49, 0x20},    {36, 0xff0d},  {48, 0xff09},  {51, 0xff08},  {53, 0xff1b},  {117, 0xffff},
        {122, 0xffbe}, {120, 0xffbf}, {99, 0xffc0},  {111, 0xffc9}, {105, 0xffca}, {90, 0xffd1},
        {123, 0xff51}, {124, 0xff53}, {125, 0xff54}, {126, 0xff52}, {115, 0xff50}, {119, 0xff57},
        {116, 0xff55}, {121, 0xff56}, {114, 0xff63}, {27, 0x2d},    {24, 0x3d},    {33, 0x5b},
        {30, 0x5d},    {42, 0x5c},    {41, 0x3b},    {39, 0x27},    {43, 0x2c},    {47, 0x2e},
        {44, 0x2f},    {50, 0x60},    {10, 0x3c},    {82, 0xffb0},  {89, 0xffb7},  {91, 0xffb8},
        {92, 0xffb9},  {76, 0xff8d},  {65, 0xffae},  {81, 0xffbd},
    };
    for (const auto& [code, keysym] : cases) {
        ASSERT_TRUE(X11KeyMap::keysym(code).has_value()) << code;
        EXPECT_EQ(*X11KeyMap::keysym(code), keysym) << code;
    }
    // Modifier keys, Caps Lock, Fn, the keypad's Clear (Num Lock's place), volume keys, out of range.
    for (const int code : {-1, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 71, 72, 73, 74, 127, 128}) {
        EXPECT_FALSE(X11KeyMap::keysym(code).has_value()) << code;
    }
}

TEST(X11KeyMap, EveryNamedKeyIsTheKeyOfThatNameAndNoTwoCodesShareAKey) {
    std::map<std::uint32_t, int> owners;
    for (int code = 0; code < 128; ++code) {
        const auto keysym = X11KeyMap::keysym(code);
        if (!keysym)
            continue;
        const auto [it, inserted] = owners.emplace(*keysym, code);
        EXPECT_TRUE(inserted) << "codes " << it->second << " and " << code << " share keysym " << std::hex
                              << *keysym;

        const std::string name = GlobalShortcut::keyName(code);
        if (name.rfind("Key(", 0) == 0)
            continue;
        const auto expected = name == "Space" ? std::uint32_t{' '} : std::uint32_t(std::tolower(name[0]));
        EXPECT_EQ(*keysym, expected) << name;
    }
    EXPECT_EQ(owners.size(), 100u);
}

TEST(X11KeyMap, EveryKeysymOfTheTableLeadsBackToItsKeyCode) {
    int known = 0;
    for (int code = 0; code < 128; ++code) {
        if (const auto keysym = X11KeyMap::keysym(code)) {
            ++known;
            EXPECT_EQ(X11KeyMap::macKeyCode(*keysym), code) << std::hex << *keysym;
        }
    }
    EXPECT_EQ(known, 100);
}

TEST(X11KeyMap, KeysymsOfAShiftedUsKeyboardGiveTheKeyTheyAreOn) {
    const std::vector<std::pair<std::uint32_t, int>> cases = {
        {'A', 0},  {'B', 11}, {'K', 40}, {'Z', 6},  {'~', 50}, {'!', 18}, {'@', 19},    {'#', 20}, {'$', 21},
        {'%', 23}, {'^', 22}, {'&', 26}, {'*', 28}, {'(', 25}, {')', 29}, {'_', 27},    {'+', 24}, {'{', 33},
        {'}', 30}, {'|', 42}, {':', 41}, {'"', 39}, {'>', 47}, {'?', 44}, {0xfe20, 48},  // ISO_Left_Tab
    };
    for (const auto& [keysym, code] : cases)
        EXPECT_EQ(X11KeyMap::macKeyCode(keysym), code) << char(keysym);
    // "<" is the ISO key beside the left Shift, which has a code of its own.
    EXPECT_EQ(X11KeyMap::macKeyCode('<'), 10);
}

TEST(X11KeyMap, ModifierKeysAndUnknownKeysymsHaveNoKeyCode) {
    std::vector<std::uint32_t> absent = {
        0xfe03,                    // ISO_Level3_Shift (AltGr)
        0xff95,                    // KP_Home, the keypad's 7 with Num Lock off
        0xff9f,                    // KP_Delete
        0xff7f,                    // Num_Lock
        0xe9,                      // eacute, on no US key
        0x00,   0x7f, 0x1008ff11,  // a volume key
    };
    for (std::uint32_t modifier = 0xffe1; modifier <= 0xffee; ++modifier)  // Shift_L … Hyper_R
        absent.push_back(modifier);
    for (const std::uint32_t keysym : absent)
        EXPECT_FALSE(X11KeyMap::macKeyCode(keysym).has_value()) << std::hex << keysym;
}

TEST(X11KeyMap, ModifiersAreTheKeysOfALinuxKeyboard) {
    const std::vector<std::pair<std::uint32_t, std::uint16_t>> cases = {
        {0x0100, 0x04},  // Command → Control
        {0x0200, 0x01},  // Shift → Shift
        {0x0800, 0x08},  // Option → Mod1 (Alt)
        {0x1000, 0x40},  // Control → Mod4 (Super)
        {0x1B00, 0x4d}, {0x0000, 0x00},
        {0xE4FF, 0x00},  // no other bit reaches X, least of all Lock or Num Lock
    };
    for (const auto& [carbon, mask] : cases)
        EXPECT_EQ(X11KeyMap::modifiers(carbon), mask) << std::hex << carbon;
}

}  // namespace
}  // namespace kestrine
