#include "platform/linux/XcbKeyGrab.h"

#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace kestrine {
namespace {

constexpr std::uint32_t numLockKeysym = 0xff7f;
// Shift, Lock, Control and Mod1 to Mod5; the rest of a key event's state are pointer buttons and the
// keyboard group, which say nothing about the combination.
constexpr std::uint16_t modifierBits = 0xff;

template <typename T>
using Owned = std::unique_ptr<T, decltype(&std::free)>;

// Any key that yields `keysym` at any level.
std::vector<xcb_keycode_t> keycodesFor(xcb_key_symbols_t* symbols, std::uint32_t keysym) {
    std::vector<xcb_keycode_t> keycodes;
    Owned<xcb_keycode_t> found(xcb_key_symbols_get_keycode(symbols, keysym), std::free);
    for (const xcb_keycode_t* code = found.get(); code && *code != XCB_NO_SYMBOL; ++code) {
        if (std::find(keycodes.begin(), keycodes.end(), *code) == keycodes.end())
            keycodes.push_back(*code);
    }
    return keycodes;
}

// The keys that yield `keysym` unshifted; the key at a position is what a shortcut names, not the
// key that happens to type the same symbol with Shift ("<" is also Shift+comma on a US keyboard).
// Keys whose symbol needs a level, such as the keypad digits without Num Lock, fall back to any level.
std::vector<xcb_keycode_t> keysFor(xcb_connection_t* connection, xcb_key_symbols_t* symbols,
                                   std::uint32_t keysym) {
    std::vector<xcb_keycode_t> keycodes;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    for (int code = setup->min_keycode; code <= setup->max_keycode; ++code) {
        if (xcb_key_symbols_get_keysym(symbols, static_cast<xcb_keycode_t>(code), 0) == keysym)
            keycodes.push_back(static_cast<xcb_keycode_t>(code));
    }
    return keycodes.empty() ? keycodesFor(symbols, keysym) : keycodes;
}

}  // namespace

std::uint16_t XcbKeyGrab::numLockMask(xcb_connection_t* connection) {
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(connection), xcb_key_symbols_free);
    if (!symbols)
        return 0;
    const std::vector<xcb_keycode_t> numLockKeys = keycodesFor(symbols.get(), numLockKeysym);
    Owned<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr), std::free);
    if (!mapping)
        return 0;
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = keycodes[modifier * perModifier + i];
            if (code != XCB_NO_SYMBOL &&
                std::find(numLockKeys.begin(), numLockKeys.end(), code) != numLockKeys.end())
                return static_cast<std::uint16_t>(1u << modifier);
        }
    }
    return 0;
}

int XcbKeyGrab::grab(std::uint32_t keysym, std::uint16_t modifiers) {
    ungrab();
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(connection_), xcb_key_symbols_free);
    if (!symbols)
        return badValue;
    const std::vector<xcb_keycode_t> keycodes = keysFor(connection_, symbols.get(), keysym);
    if (keycodes.empty())
        return badValue;

    const std::uint16_t numLock = numLockMask(connection_);
    std::vector<std::uint16_t> variants = {0, XCB_MOD_MASK_LOCK};
    if (numLock != 0) {
        variants.push_back(numLock);
        variants.push_back(XCB_MOD_MASK_LOCK | numLock);
    }

    // Every grab is sent before any answer is awaited: one round trip in all.
    struct Pending {
        Grab grab;
        xcb_void_cookie_t cookie;
    };
    std::vector<Pending> pending;
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_)); screens.rem;
         xcb_screen_next(&screens)) {
        for (const xcb_keycode_t keycode : keycodes) {
            for (const std::uint16_t variant : variants) {
                const Grab grab{screens.data->root, keycode, static_cast<std::uint16_t>(modifiers | variant)};
                pending.push_back(
                    {grab, xcb_grab_key_checked(connection_, 1, grab.root, grab.modifiers, grab.keycode,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
            }
        }
    }
    int status = 0;
    for (const Pending& request : pending) {
        Owned<xcb_generic_error_t> error(xcb_request_check(connection_, request.cookie), std::free);
        if (error) {
            if (status == 0)
                status = error->error_code;
        } else {
            grabs_.push_back(request.grab);
        }
    }
    if (status != 0) {
        // Half a combination would swallow the key in some lock states and not in others.
        ungrab();
        return status;
    }
    keycodes_ = keycodes;
    modifiers_ = modifiers;
    ignored_ = XCB_MOD_MASK_LOCK | numLock;
    return 0;
}

void XcbKeyGrab::ungrab() {
    for (const Grab& grab : grabs_)
        xcb_ungrab_key(connection_, grab.keycode, grab.root, grab.modifiers);
    if (!grabs_.empty()) {
        // A flush only hands the requests to the socket; the server may still read another client's
        // grab of the same keys first. One round trip makes the keys free once this returns.
        Owned<xcb_get_input_focus_reply_t> processed(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr), std::free);
    }
    grabs_.clear();
    keycodes_.clear();
}

bool XcbKeyGrab::matches(const xcb_generic_event_t* event) const {
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS || keycodes_.empty())
        return false;
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (std::find(keycodes_.begin(), keycodes_.end(), press->detail) == keycodes_.end())
        return false;
    return (press->state & modifierBits & ~ignored_) == modifiers_;
}

}  // namespace kestrine
