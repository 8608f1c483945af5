// The window properties another X client may set, and the choice of a terminal's window among
// windows whose _NET_WM_PID, WM_STATE and place in the tree anyone may choose.
//
// The input is a list of windows under the root (window 1), window 2 first, each
//   [parent] [flags] [type] [format] [items] then the items' bytes
// where the parent is a window listed before (so the tree is a tree, as a display reports it),
// flags bit 0 WM_STATE, bit 1 viewable, bit 2 widen 32-bit items as signed (Xlib may hand over
// 0xffffffff as -1), type 0 CARDINAL, format 0/8/16/32 by its low two bits; items take 1, 2 or 4 bytes
// of input each. The last byte chooses the agent's terminal process, the WINDOWID it names and
// whether it types or only brings the window up.
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/terminal/TerminalWindowFinder.h"
#include "core/terminal/WindowProperty.h"
#include "support/DeviceProcesses.h"
#include "support/TableWindows.h"

using namespace kestrine;

namespace {

constexpr unsigned long kCardinal = 6;
using Window = WindowTree::Window;

// A property with its items in a buffer of exactly their size, as Xlib would hand it over: reading
// past the last item is a heap overflow.
struct OwnedProperty {
    WindowProperty property;
    std::unique_ptr<unsigned char[]> bytes;
};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

OwnedProperty readProperty(Reader& in, bool signedItems) {
    OwnedProperty owned;
    WindowProperty& p = owned.property;
    const std::uint8_t type = in.byte();
    p.type = type == 0 ? kCardinal : type;
    static constexpr int formats[] = {0, 8, 16, 32};
    p.format = formats[in.byte() & 3];
    p.items = in.byte() & 3;
    if (p.format == 0)
        return owned;  // no property: Xlib hands over no data, whatever the count says
    const std::size_t itemSize = p.format == 32 ? sizeof(long) : static_cast<std::size_t>(p.format / 8);
    owned.bytes = std::make_unique<unsigned char[]>(p.items * itemSize);
    for (std::size_t i = 0; i < p.items; ++i) {
        if (p.format == 32) {
            std::uint32_t raw = 0;
            for (int b = 0; b < 4; ++b)
                raw = (raw << 8) | in.byte();
            const long value =
                signedItems ? static_cast<long>(static_cast<std::int32_t>(raw)) : static_cast<long>(raw);
            std::memcpy(owned.bytes.get() + i * itemSize, &value, sizeof value);
        } else {
            for (std::size_t b = 0; b < itemSize; ++b)
                owned.bytes[i * itemSize + b] = in.byte();
        }
    }
    p.data = p.items == 0 ? nullptr : owned.bytes.get();
    return owned;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::uint8_t choice = data[size - 1];
    Reader in(data, size - 1);

    test::TableWindows tree;
    for (Window id = 2; !in.empty() && id < 64; ++id) {
        const Window parent = 1 + in.byte() % (id - 1);
        const std::uint8_t flags = in.byte();
        const OwnedProperty owned = readProperty(in, (flags & 4) != 0);
        const WindowProperty& p = owned.property;
        const int pid = p.processId(kCardinal);
        if (pid != 0) {
            long value = 0;
            std::memcpy(&value, p.data, sizeof value);
            fuzz::require(p.type == kCardinal && p.format == 32 && p.items == 1 && value == pid && pid > 0,
                          "a process id is read only from one CARDINAL of format 32, as it is");
        }
        tree.add(id, {parent, pid, (flags & 1) != 0, (flags & 2) != 0});
    }

    // The agent (100) runs in a shell (101) on its terminal device, under the terminal's process.
    const int terminal = 200 + (choice & 3);
    test::DeviceProcesses processes;
    using P = ProcessInspector::Process;
    processes.onDevice["/dev/pts/1"] = {P{101, "bash", "bash", "", false},
                                        P{100, "claude", "claude", "", true}};
    processes.parents = {{100, 101}, {101, terminal}};
    if (choice & 4)
        processes.parents[102] = terminal;  // another session of the same terminal
    AgentIdentity agent;
    agent.pid = 100;
    agent.tty = "/dev/pts/1";
    if (const unsigned named = (choice >> 3) & 15; named != 0)
        agent.windowId = std::to_string(named == 15 ? 4294967296ul : named * 4);
    const auto purpose =
        (choice & 128) != 0 ? TerminalTargetPicker::Purpose::focus : TerminalTargetPicker::Purpose::typing;

    const TerminalWindowFinder::Outcome outcome = TerminalWindowFinder::find(tree, processes, agent, purpose);
    fuzz::require(outcome.found.has_value() != !outcome.refusal.empty(),
                  "an outcome is a window or a reason");
    if (!outcome.found)
        return 0;
    const TerminalWindowFinder::Found& found = *outcome.found;
    fuzz::require(found.terminal == terminal, "the terminal is the agent's");
    fuzz::require(tree.has(found.client) && tree.pidOf(found.client) == terminal,
                  "the chosen window belongs to the agent's terminal");
    fuzz::require(
        found.window == found.client || (agent.windowId && found.window == std::stoul(*agent.windowId)),
        "keys go to the client window, or to the window WINDOWID names");
    bool holds = false;
    for (Window w = found.window; w != 0 && !holds; w = tree.parentOf(w).value_or(0))
        holds = w == found.client;
    fuzz::require(holds, "the client window holds the window the keys go to");
    if (purpose == TerminalTargetPicker::Purpose::typing)
        fuzz::require(processes.childCount(terminal) <= 1,
                      "no typing into a terminal that shows several sessions");
    return 0;
}
