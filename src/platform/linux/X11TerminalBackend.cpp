#include "platform/linux/X11TerminalBackend.h"

extern "C" {
#include <xdo.h>
}

#include <X11/Xlib.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/terminal/TerminalKeys.h"
#include "core/util/Log.h"

namespace kestrine {
namespace {

// Per key: fast enough that an answer does not hold the panel for long, slow enough for any terminal.
constexpr useconds_t kKeyDelay = 2000;
// A character missing from the keymap is typed through a key that libxdo maps to it for the moment:
// the terminal needs time to see the new mapping before the key arrives.
constexpr useconds_t kRemappedKeyDelay = 12000;

// Types `text` into the window with the keyboard, characters outside ASCII more slowly.
void enter(const xdo_t* xdo, const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const bool ascii = static_cast<unsigned char>(text[start]) < 0x80;
        std::size_t end = start;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) < 0x80) == ascii) ++end;
        xdo_enter_text_window(xdo, CURRENTWINDOW, text.substr(start, end - start).c_str(),
                              ascii ? kKeyDelay : kRemappedKeyDelay);
        start = end;
    }
}

// The vocabulary's keys as X key names.
std::optional<std::string> keysym(const std::string& key) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"Enter", "Return"}, {"Up", "Up"},         {"Down", "Down"},   {"Left", "Left"},     {"Right", "Right"},
        {"Tab", "Tab"},      {"Escape", "Escape"}, {"Space", "space"}, {"BTab", "shift+Tab"}};
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9')
        return key;
    for (const auto& [name, x] : kNames)
        if (key == name) return std::string(x);
    return std::nullopt;
}

// The parent process of `pid`, from /proc/PID/stat (the field after the command in parentheses).
std::optional<int> parentOf(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    int parent = 0;
    if (!(fields >> state >> parent) || parent <= 1)
        return std::nullopt;
    return parent;
}

}  // namespace

// One connection to the X display, with the agent's window and its top-level window.
class X11TerminalBackend::Session {
public:
    Session() : xdo_(xdo_new(nullptr)) {}
    ~Session() {
        if (xdo_) xdo_free(xdo_);
    }
    bool connected() const { return xdo_ != nullptr; }
    xdo_t* xdo() const { return xdo_; }
    ::Display* display() const { return xdo_->xdpy; }

    bool exists(Window window) const {
        XWindowAttributes attributes;
        // An id that names no window makes Xlib report an error: ignored here, and the answer is false.
        XErrorHandler previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        const bool found = XGetWindowAttributes(display(), window, &attributes) != 0;
        XSync(display(), False);
        XSetErrorHandler(previous);
        return found;
    }

    // The window under the root that holds `window`: what a window manager frames and activates.
    Window topLevel(Window window) const {
        for (int depth = 0; depth < 64 && window != 0; ++depth) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display(), window, &root, &parent, &children, &count)) return 0;
            if (children) XFree(children);
            if (parent == root || parent == 0) return window;
            window = parent;
        }
        return 0;
    }

    // Makes `window` the active window and waits until it has the keyboard.
    bool activate(Window window) const {
        const Window top = topLevel(window);
        if (top == 0) return false;
        // A window manager activates through _NET_ACTIVE_WINDOW; without one, the input focus is set.
        if (xdo_activate_window(xdo_, top) != XDO_SUCCESS) xdo_focus_window(xdo_, window);
        for (int attempt = 0; attempt < 40; ++attempt) {
            Window focused = 0;
            if (xdo_get_focused_window(xdo_, &focused) == XDO_SUCCESS && focused != 0 &&
                (focused == window || topLevel(focused) == top))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

    Window window = 0;

private:
    xdo_t* xdo_;
};

X11TerminalBackend::X11TerminalBackend(std::shared_ptr<const ProcessInspector> processes)
    : processes_(std::move(processes)) {}

std::unique_ptr<X11TerminalBackend::Session> X11TerminalBackend::activeWindowOf(
    const std::string& cwd, const AgentIdentity& agent, TerminalTargetPicker::Purpose purpose) const {
    // Terminals with a way of their own, and tmux, reach the agent exactly; only the window is known
    // here, and it shows whatever tmux shows.
    if (agent.tmuxPane || agent.pid <= 0)
        return nullptr;
    if (const auto refusal = TerminalTargetPicker::refusalOnDevice(*processes_, agent.tty, cwd, purpose)) {
        Log::line("[X11TerminalBackend] not typing: " + *refusal);
        return nullptr;
    }
    auto session = std::make_unique<Session>();
    if (!session->connected())
        return nullptr;
    if (agent.windowId) {
        unsigned long id = 0;
        std::from_chars(agent.windowId->data(), agent.windowId->data() + agent.windowId->size(), id);
        if (id != 0 && session->exists(id)) session->window = id;
    }
    // Else the window of the agent's nearest ancestor that owns one: its terminal.
    for (std::optional<int> pid = agent.pid; !session->window && pid; pid = parentOf(*pid)) {
        xdo_search_t search{};
        search.pid = *pid;
        search.searchmask = SEARCH_PID;
        search.require = xdo_search_t::SEARCH_ALL;
        search.max_depth = -1;
        Window* windows = nullptr;
        unsigned int count = 0;
        if (xdo_search_windows(session->xdo(), &search, &windows, &count) == XDO_SUCCESS && count > 0)
            session->window = windows[0];
        if (windows) free(windows);
    }
    if (!session->window) {
        Log::line("[X11TerminalBackend] no window found for the agent (pid " + std::to_string(agent.pid) + ")");
        return nullptr;
    }
    if (!session->activate(session->window)) {
        Log::line("[X11TerminalBackend] window " + std::to_string(session->window) +
                  " could not be made the active window: nothing typed");
        return nullptr;
    }
    return session;
}

std::optional<std::string> X11TerminalBackend::type(const std::string& text, bool submit, const std::string& cwd,
                                                     const AgentIdentity& agent) {
    const auto session = activeWindowOf(cwd, agent, TerminalTargetPicker::Purpose::typing);
    if (!session)
        return std::nullopt;
    std::size_t start = 0;
    for (;;) {
        const std::size_t feed = text.find('\n', start);
        const std::string line = text.substr(start, feed == std::string::npos ? std::string::npos : feed - start);
        enter(session->xdo(), line);
        if (feed == std::string::npos) break;
        // A new line in the same message, not the end of it.
        enter(session->xdo(), "\\");
        xdo_send_keysequence_window(session->xdo(), CURRENTWINDOW, "Return", kKeyDelay);
        start = feed + 1;
    }
    if (submit) xdo_send_keysequence_window(session->xdo(), CURRENTWINDOW, "Return", kKeyDelay);
    XFlush(session->display());
    return "X11 window " + std::to_string(session->window);
}

std::optional<std::string> X11TerminalBackend::sendText(const std::string& text, const std::string& cwd,
                                                        const AgentIdentity& agent) {
    return type(text, true, cwd, agent);
}

std::optional<std::string> X11TerminalBackend::paste(const std::string& text, const std::string& cwd,
                                                     const AgentIdentity& agent) {
    return type(text, false, cwd, agent);
}

std::optional<std::string> X11TerminalBackend::sendKeys(const std::vector<std::string>& keys, const std::string& cwd,
                                                        const AgentIdentity& agent) {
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
    const auto session = activeWindowOf(cwd, agent, TerminalTargetPicker::Purpose::typing);
    if (!session)
        return std::nullopt;
    for (const std::string& name : names)
        xdo_send_keysequence_window(session->xdo(), CURRENTWINDOW, name.c_str(), kKeyDelay);
    XFlush(session->display());
    return "X11 window " + std::to_string(session->window);
}

std::optional<std::string> X11TerminalBackend::focus(const std::string& cwd, const AgentIdentity& agent) {
    const auto session = activeWindowOf(cwd, agent, TerminalTargetPicker::Purpose::focus);
    if (!session)
        return std::nullopt;
    return "X11 window " + std::to_string(session->window);
}

}  // namespace kestrine
