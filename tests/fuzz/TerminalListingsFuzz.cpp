// What `kitty @ ls` and `wezterm cli list --format json` print, and whatever another program that
// answers on their socket makes of it.
// Checked promises:
//   - the foreground kitty gives for the agent's window is that of the first window listed with the
//     agent's window id, and holds only process ids written in that window's own foreground list,
//     never one of another window (nor the window's shell), and never a negative one;
//   - the device WezTerm gives for the agent's pane is the text written as that pane's tty_name, the
//     first pane listed with the agent's pane id, never another pane's;
//   - a window or pane the listing does not hold gives nothing, and so does any listing that is not
//     an array.
// Both are read again here by walking the JSON document directly, without the backends' code.
#include <cstdint>
#include <set>

#include "FuzzSupport.h"
#include "core/terminal/KittyBackend.h"
#include "core/terminal/WezTermBackend.h"
#include "core/util/BoundedJson.h"

using namespace kestrine;
using nlohmann::json;

namespace {

bool hasId(const json& object, const char* key, const std::string& id) {
    if (!object.is_object())
        return false;
    const auto found = object.find(key);
    return found != object.end() && found->is_number_unsigned() &&
           std::to_string(found->get<std::uint64_t>()) == id;
}

const json* arrayAt(const json& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found != object.end() && found->is_array() ? &*found : nullptr;
}

// The first window with `windowId`, in the order kitty lists them.
const json* kittyWindow(const json& listing, const std::string& windowId) {
    for (const json& osWindow : listing) {
        const json* tabs = arrayAt(osWindow, "tabs");
        for (std::size_t t = 0; tabs && t < tabs->size(); ++t) {
            const json* windows = arrayAt((*tabs)[t], "windows");
            for (std::size_t w = 0; windows && w < windows->size(); ++w)
                if (hasId((*windows)[w], "id", windowId))
                    return &(*windows)[w];
        }
    }
    return nullptr;
}

void checkKitty(const std::optional<json>& document, const std::string& listing,
                const std::string& windowId) {
    const auto foreground = KittyBackend::foregroundOf(listing, windowId);
    const json* window = document && document->is_array() ? kittyWindow(*document, windowId) : nullptr;
    fuzz::require(foreground.has_value() == (window != nullptr),
                  "a window is found exactly when it is listed");
    if (!foreground)
        return;
    std::multiset<std::uint64_t> own;
    if (const json* processes = arrayAt(*window, "foreground_processes"))
        for (const json& process : *processes)
            if (process.is_object() && process.contains("pid") && process["pid"].is_number_unsigned())
                own.insert(process["pid"].get<std::uint64_t>());
    for (int pid : *foreground) {
        fuzz::require(pid >= 0, "a foreground process id is never negative");
        const auto at = own.find(static_cast<std::uint64_t>(pid));
        fuzz::require(at != own.end(), "every foreground process is written in the agent's own window");
        own.erase(at);
    }
}

void checkWezTerm(const std::optional<json>& document, const std::string& listing, const std::string& pane) {
    const auto tty = WezTermBackend::ttyOf(listing, pane);
    const json* entry = nullptr;
    for (std::size_t i = 0; document && document->is_array() && i < document->size() && !entry; ++i)
        if (hasId((*document)[i], "pane_id", pane))
            entry = &(*document)[i];
    if (!entry) {
        fuzz::require(!tty, "a pane that is not listed has no device");
        return;
    }
    const auto written = entry->find("tty_name");
    const bool named = written != entry->end() && written->is_string();
    fuzz::require(tty.has_value() == named && (!tty || *tty == written->get<std::string>()),
                  "the device is the one written for the agent's own pane");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string listing = fuzz::text(data, size);
    const std::optional<json> document = BoundedJson::parse(listing);
    for (const char* id : {"3", "7"}) {
        checkKitty(document, listing, id);
        checkWezTerm(document, listing, id);
    }
    return 0;
}
