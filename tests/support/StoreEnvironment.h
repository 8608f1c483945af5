#pragma once

#include "core/prefs/AppDefaults.h"
#include "core/store/RequestStore.h"
#include "support/ManualMainQueue.h"
#include "support/RecordingSoundPlayer.h"
#include "support/TempHome.h"

namespace kestrine::test {

// A request store in virtual time, with its preferences in a temporary home and a recording sound
// player. Test fixtures derive from it; members they add are destroyed before the store.
struct StoreEnvironment {
    TempHome home;
    ManualMainQueue queue;
    AppDefaults defaults{home.path() / "preferences.json"};
    RecordingSoundPlayer sounds;
    RequestStore store{queue, queue, defaults, sounds};
};

}  // namespace kestrine::test
