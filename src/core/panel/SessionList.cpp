/*
 * Turns a map of session records into ordered rows with a title and a subtitle, and carries one
 * row through renaming. The row functions only read a SessionInfo, while remove and commitRename
 * act on the store. startRenaming fills both the id and the text; commitRename and cancelRenaming
 * clear only the id, so the id alone tells whether a rename is under way.
 */
#include "core/panel/SessionList.h"

#include <algorithm>

#include "core/store/RequestStore.h"

namespace kestrine {

std::vector<SessionInfo> SessionList::sortedByLastSeen(const std::map<std::string, SessionInfo>& sessions) {
    std::vector<SessionInfo> sorted;
    sorted.reserve(sessions.size());
    for (const auto& [id, session] : sessions)
        sorted.push_back(session);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SessionInfo& a, const SessionInfo& b) { return a.lastSeen > b.lastSeen; });
    return sorted;
}

std::string SessionList::title(const SessionInfo& session) {
    return session.customName ? *session.customName : lastPathComponent(session.cwd);
}

SessionList::Subtitle SessionList::subtitle(const SessionInfo& session) {
    if (session.lastPrompt)
        return {*session.lastPrompt, false};
    if (session.customName)
        return {lastPathComponent(session.cwd), false};
    // Session ids are ASCII UUIDs; a cut inside a multi-byte character is still avoided.
    std::size_t cut = std::min<std::size_t>(8, session.id.size());
    // A byte of the form 10xxxxxx continues a character, so the cut moves right past it: with a
    // two-byte character at bytes 7 and 8, it goes from 8 to 9.
    while (cut < session.id.size() && (static_cast<unsigned char>(session.id[cut]) & 0xC0) == 0x80)
        ++cut;
    return {session.id.substr(0, cut) + "...", true};
}

void SessionList::remove(RequestStore& store, const std::string& sessionId) {
    store.denyStaleRequests(sessionId);
    store.removeSession(sessionId);
}

void SessionList::startRenaming(const SessionInfo& session) {
    renameText_ = title(session);
    renamingSessionId_ = session.id;
}

void SessionList::commitRename(RequestStore& store) {
    if (renamingSessionId_)
        store.renameSession(*renamingSessionId_, renameText_);
    renamingSessionId_.reset();
}

void SessionList::cancelRenaming() {
    renamingSessionId_.reset();
}

}  // namespace kestrine
