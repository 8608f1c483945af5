#pragma once

#include <optional>
#include <string_view>

namespace kestrine {

// The kind of one line of a release's changes. `new` is a keyword, hence the underscore.
enum class ChangeType { new_, changed, fixed, removed };

// The case written as `raw` in a changelog; absent for any other text, which fails the document.
inline std::optional<ChangeType> changeTypeFromRaw(std::string_view raw) {
    if (raw == "new")
        return ChangeType::new_;
    if (raw == "changed")
        return ChangeType::changed;
    if (raw == "fixed")
        return ChangeType::fixed;
    if (raw == "removed")
        return ChangeType::removed;
    return std::nullopt;
}

}  // namespace kestrine
