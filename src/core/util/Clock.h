#pragma once

#include <chrono>

namespace kestrine {

using TimePoint = std::chrono::system_clock::time_point;

// Wall-clock time, behind an interface so that tests can run minutes of time-outs in microseconds.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
};

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace kestrine
