#pragma once

#include <string>

namespace kestrine {

// Random (version 4) UUIDs for requests, notifications and parsed records.
class Uuid {
public:
    static std::string random();
};

}  // namespace kestrine
