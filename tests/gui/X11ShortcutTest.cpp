// The global shortcut on a real X server that the test starts for itself (Xvfb), with the keys
// pressed by xdotool through the XTEST extension as a keyboard would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QGuiApplication>
#include <QObject>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/prefs/AppDefaults.h"
#include "core/prefs/Preferences.h"
#include "core/shortcut/GlobalShortcut.h"
#include "core/util/ProcessRunner.h"
#include "gui/QtMainQueue.h"
#include "gui/shell/X11HotKeyService.h"
#include "platform/linux/XcbKeyGrab.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"
#include "support/Xvfb.h"

namespace kestrine {
namespace {

// Another X client, for holding a combination and reading the keyboard state.
class OtherClient {
public:
    OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~OtherClient() { xcb_disconnect(connection_); }

    xcb_connection_t* connection() const { return connection_; }

    xcb_keycode_t keycode(xcb_keysym_t keysym) const {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        return code;
    }

    // 0, or the X error the server answered.
    int grab(xcb_keysym_t keysym, std::uint16_t modifiers) const {
        const auto cookie = xcb_grab_key_checked(connection_, 1, root_, modifiers, keycode(keysym),
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        const int code = error ? error->error_code : 0;
        std::free(error);
        return code;
    }
    void ungrab(xcb_keysym_t keysym, std::uint16_t modifiers) const {
        xcb_ungrab_key(connection_, keycode(keysym), root_, modifiers);
        xcb_flush(connection_);
    }

    // The modifier and lock state of the keyboard right now.
    std::uint16_t keyboardState() const {
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
        const std::uint16_t mask = reply ? reply->mask : 0;
        std::free(reply);
        return mask;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

constexpr xcb_keysym_t keyB = 'b';
constexpr std::uint16_t controlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

class X11ShortcutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        xvfb = new test::Xvfb;
        if (!xvfb->start())
            return;
        ::setenv("DISPLAY", xvfb->display().c_str(), 1);
        qputenv("QT_QPA_PLATFORM", "xcb");
        application = new QGuiApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete application;
        application = nullptr;
        delete xvfb;
        xvfb = nullptr;
    }

    void SetUp() override {
        if (!application)
            GTEST_SKIP() << "Xvfb could not start a display";
        // Tests that run in one process share the X server: each starts with both locks off.
        OtherClient keyboard;
        const std::uint16_t state = keyboard.keyboardState();
        if (state & XCB_MOD_MASK_LOCK)
            press("Caps_Lock");
        if (state & XcbKeyGrab::numLockMask(keyboard.connection()))
            press("Num_Lock");
        hotKeys = X11HotKeyService::forThisDisplay();
        ASSERT_NE(hotKeys, nullptr) << "the application runs on xcb";
        shortcut.emplace(defaults, queue, hotKeys.get());
        shortcut->onTrigger = [this] { ++triggered; };
    }
    void TearDown() override {
        shortcut.reset();
        hotKeys.reset();
    }

    static void press(const std::string& keys) {
        ASSERT_TRUE(ProcessRunner::run({"xdotool", "key", keys}).succeeded()) << "xdotool key " << keys;
    }
    // Waits for the X server to deliver the key and the main loop to run the trigger.
    bool triggeredTimes(int count) {
        return QTest::qWaitFor([&] { return triggered >= count; }, 10000) && triggered == count;
    }

    static inline int argc = 1;
    static inline char name[] = "x11_shortcut_tests";
    static inline char* argv[] = {name, nullptr};
    static inline test::Xvfb* xvfb = nullptr;
    static inline QGuiApplication* application = nullptr;

    test::TempHome home;
    test::LogCapture log;
    AppDefaults defaults{home.path() / "preferences.json"};
    QObject context;
    QtMainQueue queue{&context};
    std::unique_ptr<X11HotKeyService> hotKeys;
    std::optional<GlobalShortcut> shortcut;
    int triggered = 0;
};

TEST_F(X11ShortcutTest, TheDefaultCombinationTriggersWhateverTheLocks) {
    shortcut->start();
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"InstallEventHandler: OK", "RegisterEventHotKey(Ctrl+Shift+B): OK"}));

    press("ctrl+shift+b");
    EXPECT_TRUE(triggeredTimes(1));

    OtherClient keyboard;
    const std::uint16_t numLock = XcbKeyGrab::numLockMask(keyboard.connection());
    EXPECT_EQ(numLock, XCB_MOD_MASK_2) << "Num Lock is Mod2 in the X server's default keyboard map";
    press("Num_Lock");
    ASSERT_TRUE(keyboard.keyboardState() & numLock) << "Num Lock is on";
    press("ctrl+shift+b");
    EXPECT_TRUE(triggeredTimes(2));

    press("Caps_Lock");
    ASSERT_TRUE(keyboard.keyboardState() & XCB_MOD_MASK_LOCK) << "Caps Lock is on";
    press("ctrl+shift+b");
    EXPECT_TRUE(triggeredTimes(3));

    // Other modifiers are another combination: these reach the focused window, not us. The press after
    // them proves they were delivered before it.
    press("ctrl+b");
    press("ctrl+shift+alt+b");
    press("ctrl+shift+b");
    EXPECT_TRUE(triggeredTimes(4));
}

TEST_F(X11ShortcutTest, ANewCombinationInThePreferencesMovesTheGrab) {
    shortcut->start();
    defaults.set(prefs::shortcutKeyCode.key, 49);
    defaults.set(prefs::shortcutModifiers.key,
                 static_cast<std::int64_t>(GlobalShortcut::ModifierFlag::command |
                                           GlobalShortcut::ModifierFlag::option));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return log.contains("RegisterEventHotKey(Ctrl+Alt+Space): OK"); }, 10000));

    press("ctrl+shift+b");
    press("ctrl+alt+space");
    EXPECT_TRUE(triggeredTimes(1)) << "only the new combination triggers";

    OtherClient other;
    EXPECT_EQ(other.grab(keyB, controlShift), 0) << "the old combination was released";
}

TEST_F(X11ShortcutTest, ACombinationAnotherClientHoldsIsAFailureLineAndNothingStaysGrabbed) {
    OtherClient other;
    const std::uint16_t numLock = XcbKeyGrab::numLockMask(other.connection());
    // Held only with both locks: the combination is grabbed with that variant last, so the ones before
    // it had succeeded and must be let go again.
    ASSERT_EQ(other.grab(keyB, controlShift | XCB_MOD_MASK_LOCK | numLock), 0);

    shortcut->start();
    EXPECT_EQ(log.lines().back(), "RegisterEventHotKey(Ctrl+Shift+B): failed (10)");
    EXPECT_FALSE(shortcut->isRegistered());
    EXPECT_EQ(other.grab(keyB, controlShift), 0) << "no variant of a failed registration stays grabbed";

    // Once the other program lets go, the next start succeeds.
    other.ungrab(keyB, controlShift);
    other.ungrab(keyB, controlShift | XCB_MOD_MASK_LOCK | numLock);
    shortcut->start();
    EXPECT_EQ(log.lines().back(), "RegisterEventHotKey(Ctrl+Shift+B): OK");
    press("ctrl+shift+b");
    EXPECT_TRUE(triggeredTimes(1));
}

}  // namespace
}  // namespace kestrine
