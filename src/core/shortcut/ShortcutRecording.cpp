#include "core/shortcut/ShortcutRecording.h"

#include "core/shortcut/GlobalShortcut.h"
#include "core/shortcut/X11KeyMap.h"

namespace kestrine {
namespace {

using Flag = GlobalShortcut::ModifierFlag;
constexpr std::uint64_t modifierFlags = Flag::shift | Flag::control | Flag::option | Flag::command;

constexpr std::uint32_t less = '<';
constexpr std::uint32_t comma = ',';

}  // namespace

std::optional<RecordedShortcut> ShortcutRecording::accept(std::uint32_t keysym, std::uint64_t flags) {
    if (!(flags & (Flag::command | Flag::control)))
        return std::nullopt;
    // X names two keys "less": the ISO key beside the left Shift, and comma with Shift on a US
    // keyboard. With Shift held the ISO key gives "greater", so a shifted "less" is the comma.
    if (keysym == less && (flags & Flag::shift))
        keysym = comma;
    const std::optional<int> keyCode = X11KeyMap::macKeyCode(keysym);
    if (!keyCode)
        return std::nullopt;
    return RecordedShortcut{*keyCode, flags & modifierFlags};
}

}  // namespace kestrine
