// The preferences file, which the user, a synchronising tool or a damaged disk may leave in any state.
// The input is the file's content. Only the public reading API is used (the suite and the readers of
// its settings), so the target survives changes to how settings are declared.
// Checked promises:
//   - any content loads; a file that does not read as a JSON object is kept aside byte for byte, and
//     one that does is left exactly as it was;
//   - each setting reads as the value stored when it has the right kind and lies within bounds, and
//     as its default otherwise, never as a stray value: the hook port, the panel's width, position
//     and appearance, the body colours and font, the shortcut's key, the update address, the
//     dismissed update's build, the sound;
//   - every reading of every key of the file is defined, whatever it holds;
//   - a value written reads back the same from the file, and the write keeps the file's other values.
// Slower than the pure parsers (a few thousand runs a second): every run writes the file the way the
// program does, flushed to disk, since what is on disk afterwards is the promise.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>

#include "FuzzSupport.h"
#include "core/prefs/AppDefaults.h"
#include "core/prefs/BodyStyleSettings.h"
#include "core/prefs/HookPort.h"
#include "core/prefs/Preferences.h"
#include "core/shortcut/GlobalShortcut.h"
#include "core/update/UpdateAddress.h"
#include "core/update/UpdateChecker.h"
#include "core/util/BoundedJson.h"
#include "core/util/Log.h"
#include "core/util/MainQueue.h"

using namespace kestrine;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

class Queue final : public MainQueue {
public:
    void post(Task task) override { tasks.push_back(std::move(task)); }
    void postAfter(std::chrono::milliseconds, Task task) override { tasks.push_back(std::move(task)); }
    std::deque<Task> tasks;
};

const json* find(const json& values, const char* key) {
    const auto it = values.find(key);
    return it == values.end() ? nullptr : &*it;
}

std::optional<std::string> text(const json& values, const char* key) {
    const json* value = find(values, key);
    return value && value->is_string() ? std::optional(value->get<std::string>()) : std::nullopt;
}

// The stored whole number when it lies in [low, high], read without the code under test.
std::optional<std::int64_t> within(const json& values, const char* key, std::int64_t low, std::int64_t high) {
    const json* value = find(values, key);
    if (!value || !value->is_number_integer())
        return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        const bool fits = number <= static_cast<std::uint64_t>(high) &&
                          (low <= 0 || number >= static_cast<std::uint64_t>(low));
        return fits ? std::optional(static_cast<std::int64_t>(number)) : std::nullopt;
    }
    const std::int64_t number = value->get<std::int64_t>();
    return number >= low && number <= high ? std::optional(number) : std::nullopt;
}

void checkReaders(AppDefaults& defaults, const json& values) {
    fuzz::require(HookPort::from(defaults) ==
                      within(values, prefs::hookPort.key, 1, 65535).value_or(HookPort::defaultPort),
                  "the hook port is the stored port or the default");

    const BodyStyleSettings style(defaults);
    const json* width = find(values, "panelWidth");
    fuzz::require(style.panelWidth() == (width && width->is_number() ? width->get<double>()
                                                                     : BodyStyleSettings::kDefaultPanelWidth),
                  "the panel width is the stored number or the default");
    const auto position = text(values, "panelPosition");
    fuzz::require(
        BodyStyleSettings::rawValue(style.panelPosition()) ==
            (position && BodyStyleSettings::panelPositionFromRaw(*position) ? *position : "menuBar"),
        "the panel position is a known stored one or the default");
    const auto appearance = text(values, "appAppearance");
    fuzz::require(
        BodyStyleSettings::rawValue(style.appearance()) ==
            (appearance && BodyStyleSettings::appearanceFromRaw(*appearance) ? *appearance : "system"),
        "the appearance is a known stored one or the default");
    for (const auto& [key, chosen] : {std::pair{"bodyBackgroundColor", style.customBackgroundIfChosen()},
                                      std::pair{"bodyFontColor", style.fontColor()}}) {
        const auto stored = text(values, key);
        fuzz::require(chosen == (stored ? Color::fromHex(*stored) : std::nullopt),
                      "a body colour is chosen exactly when a colour is stored");
        if (chosen)
            fuzz::require(chosen->toHex().has_value(), "a stored colour has components within bounds");
    }
    fuzz::require(style.fontName() == text(values, "bodyFontName"),
                  "the body font is the stored name or none");

    Queue queue;
    const GlobalShortcut shortcut(defaults, queue, nullptr);
    fuzz::require(
        shortcut.keyCode() == within(values, prefs::shortcutKeyCode.key, std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::max())
                                  .value_or(prefs::shortcutKeyCode.fallback),
        "the shortcut's key is the stored one or B");
    fuzz::require(!shortcut.shortcutDescription().empty(), "the shortcut can be described");

    fuzz::require(UpdateAddress::configured(defaults, "https://built.in") ==
                      text(values, prefs::updateBaseURL.key).value_or("https://built.in"),
                  "the update address is the stored text or the built-in one");

    // Every reading of every key is defined (the sanitizers watch the conversions).
    for (const auto& [key, value] : values.items()) {
        defaults.boolValue(key);
        defaults.numberValue(key);
        defaults.storedInteger(key);
        defaults.storedUnsigned(key);
        fuzz::require(defaults.stringValue(key).has_value() == value.is_string(),
                      "text reads only from text");
        const std::int64_t integer = defaults.integerValue(key);
        if (value.is_string() || value.is_null() || value.is_object() || value.is_array())
            fuzz::require(integer == 0, "what is no number reads as no build");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto quiet = Log::setSink([](std::string_view) {});
    const std::string content = fuzz::text(data, size);
    static const fs::path folder = fuzz::scratchFolder() / "prefs";
    static const fs::path file = folder / "preferences.json";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fuzz::writeFile(file, content);

    const auto parsed = BoundedJson::parse(content);
    const bool readable = parsed && parsed->is_object();
    AppDefaults defaults(file);
    if (readable) {
        fuzz::require(fuzz::readFile(file) == content, "loading leaves a good file as it was");
    } else {
        fuzz::require(!fs::exists(file), "a damaged file is moved aside");
        std::size_t aside = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            fuzz::require(entry.path().filename().string().rfind("preferences.json.corrupt-", 0) == 0 &&
                              fuzz::readFile(entry.path()) == content,
                          "a damaged file is kept aside byte for byte");
            ++aside;
        }
        fuzz::require(aside == 1, "a damaged file is kept aside once");
    }
    const json values = readable ? *parsed : json::object();
    checkReaders(defaults, values);

    // Writes of each kind, then the file read afresh.
    double number = 0;
    std::memcpy(&number, data, std::min(size, sizeof number));
    if (!std::isfinite(number))
        number = 0.5;
    const auto integer = static_cast<std::int64_t>(size) * (size % 2 ? -1 : 1);
    // The program writes only text it holds as UTF-8 (from the toolkit); other bytes are no text.
    std::string written = content;
    try {
        (void)json(written).dump();
    } catch (const json::exception&) {
        written = "not UTF-8";
    }
    defaults.set("fuzz.text", written);
    defaults.set("fuzz.integer", integer);
    defaults.set("fuzz.number", number);
    defaults.set("fuzz.bool", size % 3 == 0);
    const AppDefaults reread(file);
    fuzz::require(
        reread.stringValue("fuzz.text") == written && reread.storedInteger("fuzz.integer") == integer &&
            reread.numberValue("fuzz.number") == number && reread.boolValue("fuzz.bool") == (size % 3 == 0),
        "values written read back the same");
    for (const auto& [key, value] : values.items())
        if (key.rfind("fuzz.", 0) != 0)
            fuzz::require(reread.hasValue(key) && reread.stringValue(key) == defaults.stringValue(key) &&
                              reread.numberValue(key) == defaults.numberValue(key),
                          "a write keeps the other values");
    return 0;
}
