/*
 * Checks which key presses the shortcut recorder accepts and what it stores for them. Each case
 * passes an X keysym and macOS modifier flags to ShortcutRecording::accept, which gives back a Mac
 * key code with a cleaned mask, or nothing. A press needs Command or Control, and a key that is
 * neither a modifier itself nor missing from the key table.
 */
#include "core/shortcut/ShortcutRecording.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrine {
namespace {

// macOS modifier flags, as the recorder receives them.
constexpr std::uint64_t capsLock = 0x10000, shift = 0x20000, control = 0x40000, option = 0x80000,
                        command = 0x100000, function = 0x800000;

TEST(ShortcutRecording, OnlyAKeyWithCommandOrControlIsRecordedWithItsFourModifierBits) {
    // The keysym already has Shift applied, so the flags help find the physical key: '<' with
    // Shift is the comma key, 43, and without it the ISO key, 10. Caps Lock and Function bits are
    // dropped from the result, so 0x100000 with 0x800000 is stored as 0x100000.
    const struct {
        const char* press;
        std::uint32_t keysym;  // as X reports it, Shift and Caps Lock applied
        std::uint64_t flags;
        // Empty means that the press must be refused.
        std::optional<RecordedShortcut> recorded;
    } cases[] = {
        {"Escape", 0xff1b, 0, std::nullopt},
        {"Return", 0xff0d, 0, std::nullopt},
        {"Space", ' ', 0, std::nullopt},
        {"Shift+A", 'A', shift, std::nullopt},
        {"Option+A", 'a', option, std::nullopt},
        {"Shift+Option+F5", 0xffc2, shift | option, std::nullopt},
        {"Ctrl alone (Control_L with the Command flag)", 0xffe3, command, std::nullopt},
        {"Super alone (Super_L with the Control flag)", 0xffeb, control, std::nullopt},
        {"Command+Shift, Shift_R pressed last", 0xffe2, command | shift, std::nullopt},
        {"Command+AltGr (ISO_Level3_Shift)", 0xfe03, command | option, std::nullopt},
        {"Command+a key the table lacks (KP_Home)", 0xff95, command, std::nullopt},
        {"Command+Shift+K", 'K', command | shift, RecordedShortcut{40, 0x120000}},
        {"Control+Option+Space", ' ', control | option, RecordedShortcut{49, 0xC0000}},
        {"Command+A with Caps Lock", 'A', command | capsLock, RecordedShortcut{0, 0x100000}},
        {"Command+F5 with the Function bit", 0xffc2, command | function, RecordedShortcut{96, 0x100000}},
        {"Command+F5", 0xffc2, command, RecordedShortcut{96, 0x100000}},
        {"Command+Shift+1 reported as !", '!', command | shift, RecordedShortcut{18, 0x120000}},
        {"Command+Shift+Tab reported as ISO_Left_Tab", 0xfe20, command | shift,
         RecordedShortcut{48, 0x120000}},
        {"Command+Escape", 0xff1b, command, RecordedShortcut{53, 0x100000}},
        {"all four modifiers and Return", 0xff0d, shift | control | option | command,
         RecordedShortcut{36, 0x1E0000}},
        {"Command+the ISO key (less)", '<', command, RecordedShortcut{10, 0x100000}},
        {"Command+Shift+comma reported as less", '<', command | shift, RecordedShortcut{43, 0x120000}},
        {"Command+Shift+period reported as greater", '>', command | shift, RecordedShortcut{47, 0x120000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        const std::optional<RecordedShortcut> recorded = ShortcutRecording::accept(c.keysym, c.flags);
        // Both sides must agree on whether there is a result before either is dereferenced; a
        // mismatch ends the whole test, leaving later cases unrun.
        ASSERT_EQ(recorded.has_value(), c.recorded.has_value());
        if (recorded) {
            EXPECT_EQ(recorded->keyCode, c.recorded->keyCode);
            EXPECT_EQ(recorded->modifiers, c.recorded->modifiers) << std::hex << recorded->modifiers;
        }
    }
}

}  // namespace
}  // namespace kestrine
