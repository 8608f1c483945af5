#pragma once

#include <string>

namespace kestrine {

// One change of the store as its observers hear it: which list or flag changed, how, and which item.
// Views that show one row per item update that row alone instead of redrawing every row.
struct StoreChange {
    enum class Kind { added, updated, removed };
    enum class Of {
        request,
        notification,
        session,
        // Muted, the available update, the What's New request, another user's program on the port.
        flags
    };

    Kind kind;
    Of of;
    // The request's, the entry's or the session's id; empty for the flags.
    std::string id;

    bool operator==(const StoreChange&) const = default;
};

}  // namespace kestrine
