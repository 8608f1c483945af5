#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrine {

class AppDefaults;

// Where the update server is. A build sets its address (empty when it is built without updates); the
// preference prefs::updateBaseURL replaces it, and an empty preference turns updates off. The feed tells
// what to install, so it is fetched over https only; plain http is allowed to this machine alone, where
// tests serve their feeds.
class UpdateAddress {
public:
    // The address this program was built with.
    static std::string builtIn();

    // The preference when it is set, else `builtIn`.
    static std::string configured(const AppDefaults& defaults, const std::string& builtIn);

    // `base` followed by `resource` (which starts with "/"). Absent when `base` is empty (updates are
    // off; `refusal` stays empty) or refused (`refusal` says why).
    static std::optional<std::string> resolve(std::string_view base, std::string_view resource,
                                              std::string* refusal);
};

}  // namespace kestrine
