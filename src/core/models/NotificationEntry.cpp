/*
 * Looks the project name up in the store by session id and cwd on each call, caching nothing.
 */
#include "core/models/NotificationEntry.h"

#include "core/store/RequestStore.h"

namespace kestrine {

std::string NotificationEntry::displayProjectName(const RequestStore& store) const {
    return store.projectName(sessionId, cwd);
}

}  // namespace kestrine
