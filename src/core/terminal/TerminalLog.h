#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/util/Clock.h"

namespace kestrine {

// The terminal bridge's own diagnostic file: one line per step,
// "[2025-06-01T10:20:30Z] [TerminalBridge] message".
class TerminalLog {
public:
    static constexpr const char* defaultPath = "/tmp/kestrine.log";

    static std::string line(std::string_view message, TimePoint now);

    // Appends one line, best effort. The file sits in a folder every user can write to, so it is never
    // reached through a symbolic link, is created readable by its owner only, and is written only when
    // it is a regular file that belongs to this user; otherwise the line is dropped.
    static void append(const std::filesystem::path& file, std::string_view message, TimePoint now);
};

}  // namespace kestrine
