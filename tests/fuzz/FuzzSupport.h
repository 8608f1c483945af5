#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrine::fuzz {

// The input as the bytes of a string.
inline std::string text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A broken promise is a finding: report it and abort, so that libFuzzer keeps the input.
inline void require(bool holds, const char* promise) {
    if (!holds) {
        std::fprintf(stderr, "promise broken: %s\n", promise);
        std::abort();
    }
}

// A private folder for files the code under test reads and writes, in memory where the machine has
// /dev/shm: the installers flush every write to disk, which would otherwise bound the speed of a run.
std::filesystem::path scratchFolder();

// Writes `content` to `path` as it is (no atomic replace: this is the outside world's file).
void writeFile(const std::filesystem::path& path, std::string_view content);
std::string readFile(const std::filesystem::path& path);

}  // namespace kestrine::fuzz
