/*
 * Clears the stored dismissal, then forwards the completion to the wrapped source, which does the
 * check.
 */
#include "core/update/ManualUpdateCheck.h"

#include "core/prefs/AppDefaults.h"
#include "core/prefs/Preferences.h"

namespace kestrine {

// Both references must outlive this object.
ManualUpdateCheck::ManualUpdateCheck(AppDefaults& defaults, UpdateSource& checker)
    : defaults_(defaults), checker_(checker) {}

void ManualUpdateCheck::checkForUpdate(Completion completion) {
    defaults_.remove(prefs::dismissedUpdateBuild);
    checker_.checkForUpdate(std::move(completion));
}

}  // namespace kestrine
