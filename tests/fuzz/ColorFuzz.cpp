// Colour texts from the preferences file: read, and written back the same.
#include <cstdint>

#include "FuzzSupport.h"
#include "core/util/Color.h"

using namespace kestrine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto color = Color::fromHex(fuzz::text(data, size));
    // Text that is no colour is a valid outcome, so the checks below apply only to what was read.
    if (!color)
        return 0;
    // A NaN component fails both comparisons, so it stops the run too.
    for (const double component : {color->red, color->green, color->blue, color->alpha})
        fuzz::require(component >= 0 && component <= 1, "components lie within 0 to 1");
    const auto hex = color->toHex();
    fuzz::require(hex.has_value(), "a colour read from hex has a hex form");
    // Compares hex forms, not the input, which may be spelled differently.
    const auto again = Color::fromHex(*hex);
    fuzz::require(again && again->toHex() == hex, "the hex form reads back to itself");
    return 0;
}
