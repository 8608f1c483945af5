#pragma once

#include <string>
#include <string_view>

namespace kestrine {

// The symbol name shown for a tool. Exact, case-sensitive names; every other tool gets the gear.
class ToolIconMapper {
public:
    static std::string icon(std::string_view toolName);
};

}  // namespace kestrine
