#pragma once

#include <map>
#include <string>

namespace kestrine {

// How a notification type is shown and how the store treats it.
struct NotificationMeta {
    std::string displayTitle;
    std::string icon;       // symbol name for the detail view (filled variant)
    std::string rowIcon;    // symbol name for the list row (outline variant)
    std::string iconColor;  // named system colour: "blue", "green", "orange", "secondary"
    std::string nativeBody;
    bool isPassive = false;    // reports an outcome; asks the user nothing
    bool deduplicate = false;  // a newer entry of the same session and type replaces the older one

    static const std::map<std::string, NotificationMeta>& allTypes();
    static const NotificationMeta& fallback();
    // The entry of the table for `type`, or the fallback.
    static const NotificationMeta& forType(const std::string& type);
};

}  // namespace kestrine
