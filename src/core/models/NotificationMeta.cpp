/*
 * Maps a notification type string to how it is shown and whether it is passive or deduplicated.
 * Both the table and the fallback are function-local statics, built on first use and kept until
 * exit, so the references handed out stay valid.
 */
#include "core/models/NotificationMeta.h"

namespace kestrine {

const std::map<std::string, NotificationMeta>& NotificationMeta::allTypes() {
    // The initialisers are positional, and the last two flags are isPassive and then deduplicate;
    // swapping them would still compile.
    static const std::map<std::string, NotificationMeta> table = {
        {"permission_prompt",
         {"Permission Prompt", "lock.shield.fill", "lock.shield", "blue", "Needs permission", false, false}},
        {"idle_prompt",
         {"Waiting for Input", "questionmark.circle.fill", "questionmark.circle", "blue",
          "Waiting for your input", false, false}},
        {"elicitation_dialog",
         {"Question", "text.bubble.fill", "text.bubble", "blue", "Has a question for you", false, false}},
        {"stop",
         {"Task Completed", "checkmark.circle.fill", "checkmark.circle", "green", "Task completed", true,
          true}},
        {"tool_error",
         {"Tool Error", "exclamationmark.triangle.fill", "exclamationmark.triangle", "orange", "Tool failed",
          true, true}},
        {"session_end",
         {"Session Ended", "xmark.circle.fill", "xmark.circle", "secondary", "Session ended", true, true}},
    };
    return table;
}

const NotificationMeta& NotificationMeta::fallback() {
    static const NotificationMeta meta{"Notification", "bell.fill", "bell", "blue",
                                       "Notification", false,       false};
    return meta;
}

// The match is exact: "stop" gives the green checkmark entry, while "Stop" gives the fallback,
// which is not passive and so counts as asking the user something.
const NotificationMeta& NotificationMeta::forType(const std::string& type) {
    const auto& table = allTypes();
    const auto it = table.find(type);
    return it == table.end() ? fallback() : it->second;
}

}  // namespace kestrine
