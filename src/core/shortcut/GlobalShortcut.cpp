/*
 * Keeps one system-wide key combination registered in step with the preferences and passes its
 * presses on to onTrigger. A preference change goes through scheduleRestart() to a task on the
 * main queue, which calls start(); that drops the old registration and reads the stored values
 * afresh. A press takes the same queue from hotKeyHandler() to onTrigger. The handler and the
 * registration are tracked by separate flags, so stop() undoes just what succeeded. Queued tasks
 * reach the object through a weak pointer to self_, which expires with it.
 */
#include "core/shortcut/GlobalShortcut.h"

#include <array>
#include <utility>

#include "core/prefs/AppDefaults.h"
#include "core/prefs/Preferences.h"
#include "core/shortcut/HotKeyService.h"
#include "core/util/Log.h"
#include "core/util/MainQueue.h"

namespace kestrine {
namespace {

// Breaks the build if the preference's fallback drifts from these flags, 0x100000 | 0x20000 =
// 0x120000.
static_assert(prefs::shortcutModifiers.fallback ==
                  (GlobalShortcut::ModifierFlag::command | GlobalShortcut::ModifierFlag::shift),
              "the default shortcut is Command + Shift + B");

std::string statusText(int status) {
    return status == 0 ? "OK" : "failed (" + std::to_string(status) + ")";
}

}  // namespace

// self_ owns a small box holding this pointer, not the object itself, so its deletion is harmless
// and its expiry tells queued tasks that the object is gone.
GlobalShortcut::GlobalShortcut(AppDefaults& defaults, MainQueue& mainQueue, HotKeyService* hotKeys)
    : defaults_(defaults),
      mainQueue_(mainQueue),
      hotKeys_(hotKeys),
      self_(std::make_shared<GlobalShortcut*>(this)) {
    subscription_ = defaults_.subscribe([this](const std::string& key) {
        // Changes before the first start() are ignored, since start() reads the preferences
        // anyway; without this check a mere edit would grab keys nobody asked for yet.
        if (started_ && (key == prefs::shortcutKeyCode.key || key == prefs::shortcutModifiers.key))
            scheduleRestart();
    });
}

// Unsubscribing comes first so that no preference change can reach an object being torn down.
// stop() then removes the handler, which captures a raw this pointer.
GlobalShortcut::~GlobalShortcut() {
    defaults_.unsubscribe(subscription_);
    stop();
}

// Safe to repeat: the flags are cleared as the parts are released, so a second call does nothing.
// The combination is released before the handler that receives its presses.
void GlobalShortcut::stop() {
    if (!hotKeys_)
        return;
    if (hotKeyRegistered_) {
        hotKeys_->unregisterHotKey();
        hotKeyRegistered_ = false;
    }
    if (handlerInstalled_) {
        hotKeys_->removeHandler();
        handlerInstalled_ = false;
    }
}

void GlobalShortcut::start() {
    started_ = true;
    // The service holds one handler and one combination at a time, so whatever an earlier start()
    // set up must go before the new values are registered.
    stop();
    if (!hotKeys_) {
        Log::line(
            "Global shortcut: this display lets no program grab keys; bind \"kestrine toggle\" in the "
            "desktop's keyboard shortcut settings to open the panel");
        return;
    }
    const int installed = hotKeys_->installHandler([this] { hotKeyHandler(); });
    handlerInstalled_ = installed == 0;
    Log::line("InstallEventHandler: " + statusText(installed));

    // Attempted even if the handler could not be installed, so the log shows both statuses;
    // isRegistered() reflects this one alone.
    const int registered = hotKeys_->registerHotKey(keyCode(), carbonModifiers(storedModifiers()));
    hotKeyRegistered_ = registered == 0;
    Log::line("RegisterEventHotKey(" + shortcutDescription() + "): " + statusText(registered));
}

void GlobalShortcut::scheduleRestart() {
    // The recorder stores the key and the modifiers one after the other; registering once after both
    // avoids grabbing a half-changed combination that may belong to somebody else.
    if (restartScheduled_)
        return;
    // Stays set until the queued task runs. Storing a new key and then new modifiers therefore
    // posts one task, and it sees both values. The task clears the flag before start(), so a later
    // change can queue another.
    restartScheduled_ = true;
    std::weak_ptr<GlobalShortcut*> weak = self_;
    mainQueue_.post([weak] {
        const auto self = weak.lock();
        if (!self)
            return;
        (*self)->restartScheduled_ = false;
        (*self)->start();
    });
}

// Called from within the service's key handling, so it only posts; onTrigger is looked up when the
// task runs, and an empty one is skipped.
void GlobalShortcut::hotKeyHandler() {
    std::weak_ptr<GlobalShortcut*> weak = self_;
    mainQueue_.post([weak] {
        if (const auto self = weak.lock(); self && (*self)->onTrigger)
            (*self)->onTrigger();
    });
}

int GlobalShortcut::keyCode() const {
    return static_cast<int>(defaults_.get(prefs::shortcutKeyCode));
}

std::uint64_t GlobalShortcut::storedModifiers() const {
    return defaults_.get(prefs::shortcutModifiers);
}

// Built from the stored preferences, not from what is registered, so it also names a combination
// whose registration failed. Flags 0x120000 with key code 11 give "Ctrl+Shift+B".
std::string GlobalShortcut::shortcutDescription() const {
    // The fixed order is Command, Shift, Option, Control, whatever order the system uses elsewhere.
    const std::uint64_t flags = storedModifiers();
    const std::array<std::pair<std::uint64_t, const char*>, 4> names = {{
        {ModifierFlag::command, "Ctrl"},
        {ModifierFlag::shift, "Shift"},
        {ModifierFlag::option, "Alt"},
        {ModifierFlag::control, "Super"},
    }};
    std::string text;
    for (const auto& [flag, name] : names) {
        if (flags & flag)
            text += std::string(name) + "+";
    }
    return text + keyName(keyCode());
}

// The two sets of bits are ordered differently, so no single shift converts them and each flag is
// mapped by hand. 0x120000 (Command and Shift) becomes 0x0300; bits other than these four are
// dropped.
std::uint32_t GlobalShortcut::carbonModifiers(std::uint64_t flags) {
    std::uint32_t mask = 0;
    if (flags & ModifierFlag::command)
        mask |= HotKeyModifier::command;
    if (flags & ModifierFlag::shift)
        mask |= HotKeyModifier::shift;
    if (flags & ModifierFlag::option)
        mask |= HotKeyModifier::option;
    if (flags & ModifierFlag::control)
        mask |= HotKeyModifier::control;
    return mask;
}

// The codes follow neither the alphabet nor the digits' order, so they cannot be computed: 22 is
// "6" while 23 is "5".
std::string GlobalShortcut::keyName(int keyCode) {
    switch (keyCode) {
        case 0:
            return "A";
        case 1:
            return "S";
        case 2:
            return "D";
        case 3:
            return "F";
        case 4:
            return "H";
        case 5:
            return "G";
        case 6:
            return "Z";
        case 7:
            return "X";
        case 8:
            return "C";
        case 9:
            return "V";
        case 11:
            return "B";
        case 12:
            return "Q";
        case 13:
            return "W";
        case 14:
            return "E";
        case 15:
            return "R";
        case 16:
            return "Y";
        case 17:
            return "T";
        case 18:
            return "1";
        case 19:
            return "2";
        case 20:
            return "3";
        case 21:
            return "4";
        case 22:
            return "6";
        case 23:
            return "5";
        case 25:
            return "9";
        case 26:
            return "7";
        case 28:
            return "8";
        case 29:
            return "0";
        case 31:
            return "O";
        case 32:
            return "U";
        case 34:
            return "I";
        case 35:
            return "P";
        case 37:
            return "L";
        case 38:
            return "J";
        case 40:
            return "K";
        case 45:
            return "N";
        case 46:
            return "M";
        case 49:
            return "Space";
        // Keeps the description readable for a key without a name here: code 10 shows as
        // "Key(10)".
        default:
            return "Key(" + std::to_string(keyCode) + ")";
    }
}

}  // namespace kestrine
