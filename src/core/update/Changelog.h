#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/update/ChangelogRelease.h"

namespace kestrine {

// The changelog document: a JSON array of releases, newest first. Every release needs all five of its
// members with the right types (and strings for "manifest" and "manifestSignature", which the update
// feed adds), a version without control characters, and every change a known type; one bad member
// anywhere fails the whole document, so a half-understood feed never offers an update. Members we do
// not know are ignored.
class Changelog {
public:
    // The releases in document order, or absent with a one-line reason in `error`.
    static std::optional<std::vector<ChangelogRelease>> decode(std::string_view json,
                                                               std::string* error = nullptr);
};

}  // namespace kestrine
