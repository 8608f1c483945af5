#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/prefs/Preference.h"
#include "core/util/ObserverList.h"

namespace kestrine {

// The one preferences suite of the program: a JSON object of typed values, written atomically the
// moment a value changes. Main thread only.
//
// Reading follows the usual defaults rules: an absent boolean is false, an absent integer 0, an absent
// text absent; registered defaults stand in for absent keys. An integer is read from any number, cut
// off toward zero, and is 0 when no 64-bit integer holds it. A floating point number is absent unless
// the key holds a number: a value of any other kind is no width or size to use.
//
// The program reads and writes its preferences through their declarations (core/prefs/Preferences.h)
// with get and set, which apply the default and the range; the plain readers by key are the rules
// those build on.
class AppDefaults {
public:
    explicit AppDefaults(std::filesystem::path file);

    // The suite in $XDG_CONFIG_HOME/kestrine/preferences.json, created on first use.
    static AppDefaults& shared();
    static std::filesystem::path defaultPath();

    bool boolValue(const std::string& key) const;
    std::int64_t integerValue(const std::string& key) const;
    std::optional<double> numberValue(const std::string& key) const;
    std::optional<std::string> stringValue(const std::string& key) const;
    // The value only when the key holds a whole number of that kind (no fraction, no boolean, no text,
    // nothing out of range), for settings whose default replaces a value of the wrong kind.
    std::optional<std::int64_t> storedInteger(const std::string& key) const;
    std::optional<std::uint64_t> storedUnsigned(const std::string& key) const;
    bool hasValue(const std::string& key) const;

    // A declared preference, read by the rules of its kind (core/prefs/Preference.h).
    bool get(const Preference<bool>& preference) const;
    std::int64_t get(const Preference<std::int64_t>& preference) const;
    std::uint64_t get(const Preference<std::uint64_t>& preference) const;
    double get(const Preference<double>& preference) const;
    std::string get(const Preference<std::string>& preference) const;
    std::optional<std::string> get(const Preference<std::optional<std::string>>& preference) const;

    void set(const std::string& key, bool value);
    void set(const std::string& key, std::int64_t value);
    void set(const std::string& key, int value) { set(key, static_cast<std::int64_t>(value)); }
    void set(const std::string& key, double value);
    void set(const std::string& key, const std::string& value);
    void set(const std::string& key, const char* value) { set(key, std::string(value)); }
    void remove(const std::string& key);

    // Stored as the kind of value the file has always held for the key.
    void set(const Preference<bool>& preference, bool value) { set(preference.key, value); }
    void set(const Preference<std::int64_t>& preference, std::int64_t value) { set(preference.key, value); }
    void set(const Preference<std::uint64_t>& preference, std::uint64_t value);
    void set(const Preference<double>& preference, double value) { set(preference.key, value); }
    void set(const Preference<std::string>& preference, const std::string& value) {
        set(preference.key, value);
    }
    void set(const Preference<std::optional<std::string>>& preference, const std::string& value) {
        set(preference.key, value);
    }
    template <class T>
    void remove(const Preference<T>& preference) {
        remove(preference.key);
    }

    // Called with the key after every change.
    int subscribe(std::function<void(const std::string& key)> observer);
    void unsubscribe(int token);

    const std::filesystem::path& file() const { return file_; }

private:
    const nlohmann::json* lookup(const std::string& key) const;
    void store(const std::string& key, nlohmann::json value);
    void load();
    void save() const;

    std::filesystem::path file_;
    bool readOnly_ = false;  // the file exists but could not be read or set aside
    nlohmann::json values_ = nlohmann::json::object();
    nlohmann::json registered_ = nlohmann::json::object();
    ObserverList<const std::string&> observers_;
};

}  // namespace kestrine
