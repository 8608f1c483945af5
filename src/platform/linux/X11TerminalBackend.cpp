#include "platform/linux/X11TerminalBackend.h"

extern "C" {
#include <xdo.h>
}

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "core/terminal/TerminalKeys.h"
#include "core/terminal/TerminalWindowFinder.h"
#include "core/terminal/WindowProperty.h"
#include "core/util/Log.h"

namespace kestrine {
namespace {

// Per key: fast enough that an answer does not hold the panel for long, slow enough for any terminal.
constexpr useconds_t kKeyDelay = 2000;
// How long the terminal is given to take in a changed keyboard mapping before its keys arrive.
constexpr auto kMappingSettles = std::chrono::milliseconds(60);

// The code points of UTF-8 text (valid UTF-8: the bridge only types checked text).
std::vector<char32_t> codePoints(const std::string& text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < text.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

// Types characters the keymap lacks. Each gets a spare key code mapped to it, and the terminal is
// given time to see the new mapping before the key arrives: a key pressed before that is read with
// the old mapping and lost (as happens when a typing tool maps and presses at once).
void typeUnmapped(::Display* display, const std::vector<char32_t>& points) {
    int low = 0, high = 0;
    XDisplayKeycodes(display, &low, &high);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display, low, high - low + 1, &perCode);
    std::vector<KeyCode> spare;
    for (int code = high; code >= low && spare.size() < 16; --code) {
        const KeySym* syms = map + (code - low) * perCode;
        if (std::all_of(syms, syms + perCode, [](KeySym sym) { return sym == NoSymbol; }))
            spare.push_back(static_cast<KeyCode>(code));
    }
    XFree(map);
    if (spare.empty()) {
        Log::line("[X11TerminalBackend] no spare key code to type characters outside the keymap");
        return;
    }
    for (std::size_t start = 0; start < points.size(); start += spare.size()) {
        const std::size_t end = std::min(points.size(), start + spare.size());
        for (std::size_t i = start; i < end; ++i) {
            // Latin-1 key symbols are their code points; every other character has a Unicode one.
            // Given twice: a key with one letter alone would type its lower case without Shift.
            const KeySym sym = points[i] < 0x100 ? points[i] : 0x01000000 | points[i];
            KeySym both[2] = {sym, sym};
            XChangeKeyboardMapping(display, spare[i - start], 2, both, 1);
        }
        XSync(display, False);
        std::this_thread::sleep_for(kMappingSettles);
        for (std::size_t i = start; i < end; ++i) {
            XTestFakeKeyEvent(display, spare[i - start], True, CurrentTime);
            XTestFakeKeyEvent(display, spare[i - start], False, CurrentTime);
            XSync(display, False);
            std::this_thread::sleep_for(std::chrono::microseconds(kKeyDelay));
        }
        std::this_thread::sleep_for(kMappingSettles);
        for (std::size_t i = start; i < end; ++i) {
            KeySym none[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(display, spare[i - start], 2, none, 1);
        }
        XSync(display, False);
    }
}

// Types `text` into the window that has the keyboard: ASCII through libxdo's keymap, the rest
// through spare key codes.
void enter(const xdo_t* xdo, ::Display* display, const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const bool ascii = static_cast<unsigned char>(text[start]) < 0x80;
        std::size_t end = start;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) < 0x80) == ascii)
            ++end;
        const std::string run = text.substr(start, end - start);
        if (ascii)
            xdo_enter_text_window(xdo, CURRENTWINDOW, run.c_str(), kKeyDelay);
        else
            typeUnmapped(display, codePoints(run));
        start = end;
    }
}

// The vocabulary's keys as X key names.
std::optional<std::string> keysym(const std::string& key) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"Enter", "Return"},  {"Up", "Up"},       {"Down", "Down"},
        {"Left", "Left"},     {"Right", "Right"}, {"Tab", "Tab"},
        {"Escape", "Escape"}, {"Space", "space"}, {"BTab", "shift+Tab"}};
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9')
        return key;
    for (const auto& [name, x] : kNames)
        if (key == name)
            return std::string(x);
    return std::nullopt;
}

}  // namespace

// One connection to the X display, and the agent's window once it is found.
class X11TerminalBackend::Session final : public WindowTree {
public:
    // Xlib's own handler ends the program on any error reply, such as a window that closed while
    // it was looked at; here such an answer only means that window is not used.
    Session() : xdo_((XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; }), xdo_new(nullptr))) {}
    ~Session() override {
        if (xdo_)
            xdo_free(xdo_);
    }
    bool connected() const { return xdo_ != nullptr; }
    xdo_t* xdo() const { return xdo_; }
    ::Display* display() const { return xdo_->xdpy; }

    Window root() const override { return DefaultRootWindow(display()); }

    std::optional<Window> parentOf(Window window) const override {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display(), window, &root, &parent, &children, &count))
            return std::nullopt;
        if (children)
            XFree(children);
        return parent;
    }

    std::vector<Window> childrenOf(Window window) const override {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        std::vector<Window> found;
        if (XQueryTree(display(), window, &root, &parent, &children, &count) && children)
            found.assign(children, children + count);
        if (children)
            XFree(children);
        return found;
    }

    // (libxdo's own lookup reads past a failed request when a window closes while it looks.)
    int pidOf(Window window) const override {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        int pid = 0;
        if (XGetWindowProperty(display(), window, XInternAtom(display(), "_NET_WM_PID", False), 0, 1, False,
                               XA_CARDINAL, &type, &format, &count, &after, &data) == Success)
            pid = WindowProperty{type, format, count, data}.processId(XA_CARDINAL);
        if (data)
            XFree(data);
        return pid;
    }

    bool isClient(Window window) const override {
        const Atom state = XInternAtom(display(), "WM_STATE", True);
        if (state == 0)
            return false;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool has = XGetWindowProperty(display(), window, state, 0, 0, False, AnyPropertyType, &type,
                                            &format, &count, &after, &data) == Success &&
                         type != 0;
        if (data)
            XFree(data);
        return has;
    }

    bool isViewable(Window window) const override {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display(), window, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    }

    // Makes the found window the active one and waits until it has the keyboard.
    bool activate() const {
        const Window top = topLevel(found.client);
        if (top == 0)
            return false;
        // A window manager activates a client through _NET_ACTIVE_WINDOW; without one, the input
        // focus is set.
        if (xdo_activate_window(xdo_, found.client) != XDO_SUCCESS)
            xdo_focus_window(xdo_, found.window);
        for (int attempt = 0; attempt < 40; ++attempt) {
            ::Window focused = 0;
            if (xdo_get_focused_window(xdo_, &focused) == XDO_SUCCESS && focused != 0 &&
                (focused == found.window || topLevel(focused) == top))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

    TerminalWindowFinder::Found found;

private:
    // The window under the root that holds `window`: what a window manager frames.
    Window topLevel(Window window) const {
        for (int depth = 0; depth < 64 && window != 0; ++depth) {
            const std::optional<Window> parent = parentOf(window);
            if (!parent)
                return 0;
            if (*parent == root() || *parent == 0)
                return window;
            window = *parent;
        }
        return 0;
    }

    xdo_t* xdo_;
};

X11TerminalBackend::X11TerminalBackend(std::shared_ptr<const ProcessInspector> processes)
    : processes_(std::move(processes)) {}

std::unique_ptr<X11TerminalBackend::Session> X11TerminalBackend::activeWindowOf(
    const std::string& cwd, const AgentIdentity& agent, TerminalTargetPicker::Purpose purpose) const {
    // Terminals with a way of their own, and tmux, reach the agent exactly; only the window is known
    // here, and it shows whatever tmux shows.
    if (agent.tmuxPane)
        return nullptr;
    if (agent.pid <= 0) {
        Log::line("[X11TerminalBackend] not typing: the agent's process is not known");
        return nullptr;
    }
    if (const auto refusal = TerminalTargetPicker::refusalOnDevice(*processes_, agent.tty, cwd, purpose)) {
        Log::line("[X11TerminalBackend] not typing: " + *refusal);
        return nullptr;
    }
    auto session = std::make_unique<Session>();
    if (!session->connected())
        return nullptr;
    const TerminalWindowFinder::Outcome outcome =
        TerminalWindowFinder::find(*session, *processes_, agent, purpose);
    if (!outcome.found) {
        Log::line("[X11TerminalBackend] " + outcome.refusal);
        return nullptr;
    }
    session->found = *outcome.found;
    if (!session->activate()) {
        Log::line("[X11TerminalBackend] window " + std::to_string(session->found.window) +
                  " could not be made the active window: nothing typed");
        return nullptr;
    }
    return session;
}

std::optional<std::string> X11TerminalBackend::type(const std::string& text, bool submit,
                                                    const std::string& cwd, const AgentIdentity& agent) {
    const std::lock_guard lock(keyboard_);
    const auto session = activeWindowOf(cwd, agent, TerminalTargetPicker::Purpose::typing);
    if (!session)
        return std::nullopt;
    std::size_t start = 0;
    for (;;) {
        const std::size_t feed = text.find('\n', start);
        const std::string line =
            text.substr(start, feed == std::string::npos ? std::string::npos : feed - start);
        enter(session->xdo(), session->display(), line);
        if (feed == std::string::npos)
            break;
        // A new line in the same message, not the end of it.
        enter(session->xdo(), session->display(), "\\");
        xdo_send_keysequence_window(session->xdo(), CURRENTWINDOW, "Return", kKeyDelay);
        start = feed + 1;
    }
    if (submit)
        xdo_send_keysequence_window(session->xdo(), CURRENTWINDOW, "Return", kKeyDelay);
    XFlush(session->display());
    return "X11 window " + std::to_string(session->found.window);
}

std::optional<std::string> X11TerminalBackend::sendText(const std::string& text, const std::string& cwd,
                                                        const AgentIdentity& agent) {
    return type(text, true, cwd, agent);
}

std::optional<std::string> X11TerminalBackend::paste(const std::string& text, const std::string& cwd,
                                                     const AgentIdentity& agent) {
    return type(text, false, cwd, agent);
}

std::optional<std::string> X11TerminalBackend::sendKeys(const std::vector<std::string>& keys,
                                                        const std::string& cwd, const AgentIdentity& agent) {
    std::vector<std::string> names;
    for (const std::string& key : keys) {
        const auto name = keysym(key);
        if (!name) {
            Log::line("[X11TerminalBackend] refused to send keys: \"" + TerminalKeys::describe(keys) + "\"");
            return std::nullopt;
        }
        names.push_back(*name);
    }
    if (names.empty())
        return std::nullopt;
    const std::lock_guard lock(keyboard_);
    const auto session = activeWindowOf(cwd, agent, TerminalTargetPicker::Purpose::typing);
    if (!session)
        return std::nullopt;
    for (const std::string& name : names)
        xdo_send_keysequence_window(session->xdo(), CURRENTWINDOW, name.c_str(), kKeyDelay);
    XFlush(session->display());
    return "X11 window " + std::to_string(session->found.window);
}

std::optional<std::string> X11TerminalBackend::focus(const std::string& cwd, const AgentIdentity& agent) {
    const std::lock_guard lock(keyboard_);
    const auto session = activeWindowOf(cwd, agent, TerminalTargetPicker::Purpose::focus);
    if (!session)
        return std::nullopt;
    return "X11 window " + std::to_string(session->found.window);
}

}  // namespace kestrine
