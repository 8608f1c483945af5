/*
 * Keeps typed settings in a JSON object in memory and mirrors them to a file. The constructor
 * loads the file once; after that, reads go through lookup, which prefers stored values to
 * registered defaults, and the typed readers decide what a value of another kind means. Writes go
 * through store or remove, which change the object, save it whole and then notify the observers.
 * If the existing file could be neither read nor set aside, saving is switched off, but changes
 * still take effect in memory.
 */
#include "core/prefs/AppDefaults.h"

#include <chrono>
#include <limits>
#include <system_error>

#include "core/prefs/Preferences.h"
#include "core/util/AtomicFile.h"
#include "core/util/BoundedJson.h"
#include "core/util/Log.h"
#include "core/util/Paths.h"

namespace kestrine {
namespace fs = std::filesystem;
using nlohmann::json;

AppDefaults::AppDefaults(fs::path file) : file_(std::move(file)) {
    // Registered defaults are held apart from the stored values, so save never writes them to the
    // file.
    registered_[prefs::toolErrorNotificationsEnabled.key] = prefs::toolErrorNotificationsEnabled.fallback;
    load();
}

AppDefaults& AppDefaults::shared() {
    static AppDefaults defaults(defaultPath());
    return defaults;
}

fs::path AppDefaults::defaultPath() {
    return Paths::configDir() / "preferences.json";
}

void AppDefaults::load() {
    Status error = Status::success();
    // No content with the error still ok means there is nothing to load: the suite starts empty
    // and stays writable.
    const auto content = AtomicFile::read(file_, &error);
    if (!content) {
        if (!error.ok()) {
            // A file we could not read may still hold the user's settings: never write over it.
            readOnly_ = true;
            Log::line("[AppDefaults] " + error.message() + "; changes will not be saved this time");
        }
        return;
    }
    // Only an object is accepted, because the keyed writes and erase on values_ throw on JSON of
    // another type such as an array.
    if (std::optional<json> parsed = BoundedJson::parse(*content); parsed && parsed->is_object()) {
        values_ = std::move(*parsed);
        return;
    }
    // Never lose the user's settings silently: keep the damaged file beside the new one.
    const auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    fs::path aside = file_;
    aside += ".corrupt-" + std::to_string(stamp);
    std::error_code ec;
    // The rename frees the original path, so the next save creates a new file there without
    // touching the damaged one.
    fs::rename(file_, aside, ec);
    if (ec) {
        readOnly_ = true;
        Log::line("[AppDefaults] " + file_.string() +
                  " is not a valid preferences file and could not be kept aside (" + ec.message() +
                  "); starting with defaults, changes will not be saved this time");
        return;
    }
    Log::line("[AppDefaults] " + file_.string() + " is not a valid preferences file; kept as " +
              aside.string() + " and starting with defaults");
}

void AppDefaults::save() const {
    if (readOnly_)
        return;
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    if (Status written = AtomicFile::write(file_, values_.dump(2) + "\n"); !written) {
        Log::line("[AppDefaults] " + written.message());
    }
}

// The result points into values_ or registered_, so use it before the next change to the suite.
const json* AppDefaults::lookup(const std::string& key) const {
    if (auto it = values_.find(key); it != values_.end())
        return &*it;
    if (auto it = registered_.find(key); it != registered_.end())
        return &*it;
    return nullptr;
}

bool AppDefaults::boolValue(const std::string& key) const {
    const json* value = lookup(key);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    // Any number but zero is true, 0.5 included; the text "true" falls through to false.
    if (value->is_number())
        return value->get<double>() != 0;
    return false;
}

std::int64_t AppDefaults::integerValue(const std::string& key) const {
    const json* value = lookup(key);
    if (!value)
        return 0;
    // Tested first because is_number_integer also holds for unsigned values. 9223372036854775808,
    // one above the largest std::int64_t, gives 0 instead of wrapping to a negative number.
    if (value->is_number_unsigned())
        return value->get<std::uint64_t>() <=
                       static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? value->get<std::int64_t>()
                   : 0;
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    if (value->is_number_float()) {
        // Cut off toward zero; a number no 64-bit integer holds is no whole number at all (2^63 is
        // just beyond the largest, -2^63 is the smallest).
        const double number = value->get<double>();
        constexpr double limit = 9223372036854775808.0;
        // The range is checked before the cast, which is undefined for a value that does not fit.
        // -2.7 becomes -2, and NaN fails the comparison and gives 0.
        return number >= -limit && number < limit ? static_cast<std::int64_t>(number) : 0;
    }
    if (value->is_boolean())
        return value->get<bool>() ? 1 : 0;
    return 0;
}

std::optional<double> AppDefaults::numberValue(const std::string& key) const {
    const json* value = lookup(key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

std::optional<std::string> AppDefaults::stringValue(const std::string& key) const {
    const json* value = lookup(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::int64_t> AppDefaults::storedInteger(const std::string& key) const {
    const json* value = lookup(key);
    // A number written as 5.0 is held as floating point and is refused here, though integerValue
    // would read it as 5.
    if (!value || !value->is_number_integer())
        return std::nullopt;
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return value->get<std::int64_t>();
}

std::optional<std::uint64_t> AppDefaults::storedUnsigned(const std::string& key) const {
    const json* value = lookup(key);
    if (!value || !value->is_number_integer())
        return std::nullopt;
    if (value->is_number_unsigned())
        return value->get<std::uint64_t>();
    // A signed value need not be negative: one stored through the std::int64_t overload keeps that
    // kind in memory, so the sign has to be tested.
    const auto number = value->get<std::int64_t>();
    if (number < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(number);
}

bool AppDefaults::hasValue(const std::string& key) const {
    return lookup(key) != nullptr;
}

bool AppDefaults::get(const Preference<bool>& preference) const {
    // The fallback covers only an absent key; a stored value of the wrong kind, such as a text,
    // reads as false.
    return hasValue(preference.key) ? boolValue(preference.key) : preference.fallback;
}

std::int64_t AppDefaults::get(const Preference<std::int64_t>& preference) const {
    // Without a range the lenient reading applies, so a stored 2.7 reads as 2. With a range the
    // same 2.7 gives the fallback, as does a number outside the limits; both limits themselves are
    // allowed.
    if (!preference.range)
        return hasValue(preference.key) ? integerValue(preference.key) : preference.fallback;
    const std::optional<std::int64_t> stored = storedInteger(preference.key);
    if (!stored || *stored < preference.range->min || *stored > preference.range->max)
        return preference.fallback;
    return *stored;
}

std::uint64_t AppDefaults::get(const Preference<std::uint64_t>& preference) const {
    return storedUnsigned(preference.key).value_or(preference.fallback);
}

double AppDefaults::get(const Preference<double>& preference) const {
    return numberValue(preference.key).value_or(preference.fallback);
}

std::string AppDefaults::get(const Preference<std::string>& preference) const {
    return stringValue(preference.key).value_or(std::string(preference.fallback));
}

std::optional<std::string> AppDefaults::get(const Preference<std::optional<std::string>>& preference) const {
    return stringValue(preference.key);
}

void AppDefaults::set(const Preference<std::uint64_t>& preference, std::uint64_t value) {
    store(preference.key, value);
}

// Observers run last, so one that reads the key back gets the new value. Storing an equal value
// still saves and notifies.
void AppDefaults::store(const std::string& key, json value) {
    values_[key] = std::move(value);
    save();
    observers_.notify(key);
}

void AppDefaults::set(const std::string& key, bool value) {
    store(key, value);
}
void AppDefaults::set(const std::string& key, std::int64_t value) {
    store(key, value);
}
void AppDefaults::set(const std::string& key, double value) {
    store(key, value);
}
void AppDefaults::set(const std::string& key, const std::string& value) {
    store(key, value);
}

void AppDefaults::remove(const std::string& key) {
    // An absent key causes neither a write nor a notification. After a removal, a registered
    // default for the key shows through again.
    if (values_.erase(key) == 0)
        return;
    save();
    observers_.notify(key);
}

int AppDefaults::subscribe(std::function<void(const std::string&)> observer) {
    return observers_.add(std::move(observer));
}

void AppDefaults::unsubscribe(int token) {
    observers_.remove(token);
}

}  // namespace kestrine
