#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrine {

struct AppVersion {
    static constexpr const char* version = "1.9.12";
    static constexpr int build = 42;

    // What `kestrine --version` prints, without its line break. The update installer asks a new
    // release's program for it before putting the release in place.
    static std::string line(std::string_view version, std::int64_t build) {
        return "Kestrine " + std::string(version) + " (" + std::to_string(build) + ")";
    }
};

}  // namespace kestrine
