#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/prefs/AppDefaults.h"
#include "support/TempHome.h"

namespace kestrine::test {

// A suite written as the user's preferences file, then opened the way the program opens it.
class PreferencesFileTest : public ::testing::Test {
protected:
    AppDefaults& defaultsWith(const std::string& json) {
        home.write(".config/kestrine/preferences.json", json);
        defaults.emplace(home.configDir() / "kestrine/preferences.json");
        return *defaults;
    }
    nlohmann::json storedFile() const {
        return nlohmann::json::parse(home.read(".config/kestrine/preferences.json"));
    }

    TempHome home;
    std::optional<AppDefaults> defaults;
};

}  // namespace kestrine::test
