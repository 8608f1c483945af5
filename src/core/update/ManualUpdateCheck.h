#pragma once

#include "core/update/UpdateSource.h"

namespace kestrine {

class AppDefaults;

// The check the user asks for from the tray menu. Asking on purpose means wanting to hear of the newest
// release even when its banner was dismissed before, so the dismissal is forgotten first.
class ManualUpdateCheck final : public UpdateSource {
public:
    ManualUpdateCheck(AppDefaults& defaults, UpdateSource& checker);

    void checkForUpdate(Completion completion) override;

private:
    AppDefaults& defaults_;
    UpdateSource& checker_;
};

}  // namespace kestrine
