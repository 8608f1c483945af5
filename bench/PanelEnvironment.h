#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "core/prefs/AppDefaults.h"
#include "core/prefs/BodyStyleSettings.h"
#include "core/prefs/Preferences.h"
#include "core/store/RequestStore.h"
#include "core/store/SoundPlayer.h"
#include "core/util/Clock.h"
#include "gui/QtMainQueue.h"
#include "gui/style/AppearanceController.h"

namespace kestrine::bench {

// What the panel's benchmarks run it with: the real main queue and clock, preferences in a folder of
// their own (the welcome card already dismissed), the appearance installed, and a store whose sounds
// play nowhere. Needs the QApplication.
struct PanelEnvironment {
    class SilentSoundPlayer final : public SoundPlayer {
    public:
        void play(const std::string&) override {}
    };

    QTemporaryDir home;
    QtMainQueue queue{qApp};
    SystemClock clock;
    SilentSoundPlayer sounds;
    AppDefaults defaults{std::filesystem::path(home.path().toStdString()) / "preferences.json"};
    BodyStyleSettings settings{defaults};
    AppearanceController appearance;
    RequestStore store{queue, clock, defaults, sounds};

    PanelEnvironment() {
        defaults.set(prefs::hasCompletedSetup, true);
        appearance.install(settings);
    }
};

}  // namespace kestrine::bench
