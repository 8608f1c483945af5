#pragma once

namespace kestrine {

struct AppVersion {
    static constexpr const char* version = "1.9.12";
    static constexpr int build = 42;
};

}  // namespace kestrine
