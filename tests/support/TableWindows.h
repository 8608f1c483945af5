/*
 * Answers window queries from two maps that add() fills together: one from a window to its entry,
 * one from a parent to its children. Nothing checks that a parent exists, so children may be added
 * before it.
 */
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/terminal/WindowTree.h"

namespace kestrine::test {

// A window tree written down as a table: each window's parent, _NET_WM_PID and WM_STATE. The root is
// window 1; children are listed in the order they were added, as a display lists them.
class TableWindows final : public WindowTree {
public:
    struct Entry {
        Window parent = 1;
        int pid = 0;
        bool client = false;
        bool viewable = true;
    };

    TableWindows() = default;
    TableWindows(std::initializer_list<std::pair<const Window, Entry>> entries) {
        for (const auto& [id, entry] : entries)
            add(id, entry);
    }

    // Use each id once: a second add() replaces the entry but lists the window again under its
    // parent, and leaves it listed under the earlier one.
    void add(Window id, const Entry& entry) {
        windows_[id] = entry;
        children_[entry.parent].push_back(id);
    }
    bool has(Window window) const { return windows_.count(window) == 1; }

    Window root() const override { return 1; }
    // The root gives 0, meaning no parent, while an unknown window gives nullopt.
    std::optional<Window> parentOf(Window window) const override {
        if (window == root())
            return Window{0};
        const auto found = windows_.find(window);
        return found == windows_.end() ? std::nullopt : std::optional<Window>(found->second.parent);
    }
    std::vector<Window> childrenOf(Window window) const override {
        const auto found = children_.find(window);
        return found == children_.end() ? std::vector<Window>{} : found->second;
    }
    int pidOf(Window window) const override {
        const auto found = windows_.find(window);
        return found == windows_.end() ? 0 : found->second.pid;
    }
    bool isClient(Window window) const override {
        const auto found = windows_.find(window);
        return found != windows_.end() && found->second.client;
    }
    // The root has no entry unless one is added, so by default it is neither viewable nor a
    // client, and its pid is 0.
    bool isViewable(Window window) const override {
        const auto found = windows_.find(window);
        return found != windows_.end() && found->second.viewable;
    }

private:
    std::map<Window, Entry> windows_;
    std::map<Window, std::vector<Window>> children_;
};

}  // namespace kestrine::test
