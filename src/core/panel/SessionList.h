#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/models/SessionInfo.h"

namespace kestrine {

class RequestStore;

// The sessions section of the panel: its order, what each row says, and renaming in place.
class SessionList {
public:
    // Newest `lastSeen` first; records seen at the same moment keep the map's order.
    static std::vector<SessionInfo> sortedByLastSeen(const std::map<std::string, SessionInfo>& sessions);

    // The custom name, else the session folder's name.
    static std::string title(const SessionInfo& session);
    // The line under the title: the last prompt, else (with a custom name) the folder's name, else
    // the first 8 characters of the id followed by "..." in a monospaced face.
    struct Subtitle {
        std::string text;
        bool monospaced = false;
    };
    static Subtitle subtitle(const SessionInfo& session);

    // Answers "deny" to every request of the session, then forgets it.
    static void remove(RequestStore& store, const std::string& sessionId);

    // The one row being renamed, if any.
    const std::optional<std::string>& renamingSessionId() const { return renamingSessionId_; }
    const std::string& renameText() const { return renameText_; }
    void setRenameText(std::string text) { renameText_ = std::move(text); }

    // The field starts with the name shown now.
    void startRenaming(const SessionInfo& session);
    // Stores the trimmed text as the custom name (empty clears it) when the session still exists.
    void commitRename(RequestStore& store);
    void cancelRenaming();

private:
    std::optional<std::string> renamingSessionId_;
    std::string renameText_;
};

}  // namespace kestrine
