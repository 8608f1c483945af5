#pragma once

#include <string>

#include "core/update/ChangeType.h"

namespace kestrine {

// One line of a release's changes, shown with a badge for its type.
struct ChangelogChange {
    ChangeType type = ChangeType::new_;
    std::string text;

    bool operator==(const ChangelogChange&) const = default;
};

}  // namespace kestrine
