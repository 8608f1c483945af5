/*
 * Turns a grabbed key combination into a call of the installed handler. registerHotKey()
 * translates the key to X11 terms and grabs it, while nativeEventFilter() picks the press out of
 * the raw xcb events.
 */
#include "gui/shell/X11HotKeyService.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include "core/shortcut/X11KeyMap.h"

namespace kestrine {

std::unique_ptr<X11HotKeyService> X11HotKeyService::forThisDisplay() {
    if (QGuiApplication::platformName() != "xcb")
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;
    return std::make_unique<X11HotKeyService>(x11->connection());
}

X11HotKeyService::X11HotKeyService(xcb_connection_t* connection) : grab_(connection) {}

X11HotKeyService::~X11HotKeyService() {
    removeHandler();
}

int X11HotKeyService::installHandler(PressHandler pressed) {
    pressed_ = std::move(pressed);
    // A second call only swaps the handler; the filter is installed once.
    if (!filtering_) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filtering_ = true;
    }
    return 0;
}

void X11HotKeyService::removeHandler() {
    // The application object may already be gone when the destructor gets here.
    if (filtering_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    filtering_ = false;
    pressed_ = nullptr;
}

int X11HotKeyService::registerHotKey(int keyCode, std::uint32_t modifiers) {
    const auto keysym = X11KeyMap::keysym(keyCode);
    // A key with no X11 keysym is refused before the grab is touched.
    if (!keysym)
        return XcbKeyGrab::badValue;
    return grab_.grab(*keysym, X11KeyMap::modifiers(modifiers));
}

void X11HotKeyService::unregisterHotKey() {
    grab_.ungrab();
}

bool X11HotKeyService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !pressed_)
        return false;
    if (!grab_.matches(static_cast<const xcb_generic_event_t*>(message)))
        return false;
    pressed_();
    // True ends the event's handling here; other events return false and go on to Qt.
    return true;
}

}  // namespace kestrine
