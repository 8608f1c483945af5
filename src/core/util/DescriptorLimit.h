#pragma once

#include "core/util/Status.h"

namespace kestrine {

// How many files this process may hold open at once. The usual soft limit of 1,024 is a relic of
// select(), which nothing here uses; every agent's hook connection, every transcript and the display
// take one, so the app asks for all that the system grants it.
class DescriptorLimit {
public:
    // Raises the soft limit to the hard one. Call it before other threads start, so that they all see
    // the same limit.
    static Status raiseSoftToHard();
};

}  // namespace kestrine
