#pragma once

#include <functional>
#include <string_view>

namespace kestrine {

// Diagnostic lines on standard output, one line each, whole lines even when threads race.
// Tests can redirect the lines to inspect them.
class Log {
public:
    using Sink = std::function<void(std::string_view line)>;

    static void line(std::string_view text);

    // Replaces the destination (standard output when unset); returns the previous sink.
    static Sink setSink(Sink sink);
};

}  // namespace kestrine
