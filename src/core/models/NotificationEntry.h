#pragma once

#include <string>

#include "core/models/NotificationMeta.h"
#include "core/util/Clock.h"

namespace kestrine {

// One hook event other than a permission request, as kept for the panel. Never changed once built.
struct NotificationEntry {
    std::string id;
    std::string sessionId;
    std::string cwd;
    std::string notificationType;
    std::string message;  // Markdown; may be empty
    std::string title;
    std::string transcriptPath;
    TimePoint createdAt;

    const NotificationMeta& meta() const { return NotificationMeta::forType(notificationType); }
};

}  // namespace kestrine
