#pragma once

#include <QAbstractNativeEventFilter>
#include <memory>

#include "core/shortcut/HotKeyService.h"
#include "platform/linux/XcbKeyGrab.h"

namespace kestrine {

// The global shortcut on X11: the combination is grabbed on the root windows through the toolkit's
// own X connection, and its presses are picked out of the toolkit's event stream before any window
// sees them. Main thread only.
class X11HotKeyService final : public HotKeyService, public QAbstractNativeEventFilter {
public:
    // The service for the application's display, or null when it does not run on X11 (Wayland lets
    // no program grab keys for itself).
    static std::unique_ptr<X11HotKeyService> forThisDisplay();

    explicit X11HotKeyService(xcb_connection_t* connection);
    ~X11HotKeyService() override;

    int installHandler(PressHandler pressed) override;
    void removeHandler() override;
    int registerHotKey(int keyCode, std::uint32_t modifiers) override;
    void unregisterHotKey() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    XcbKeyGrab grab_;
    PressHandler pressed_;
    bool filtering_ = false;
};

}  // namespace kestrine
