#include "core/terminal/WindowProperty.h"

#include <climits>
#include <cstring>

namespace kestrine {

int WindowProperty::processId(unsigned long cardinal) const {
    if (type != cardinal || format != 32 || items != 1 || data == nullptr)
        return 0;
    long value = 0;
    std::memcpy(&value, data, sizeof value);  // Xlib's buffer need not be aligned for a long
    return value > 0 && value <= INT_MAX ? static_cast<int>(value) : 0;
}

}  // namespace kestrine
