#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kestrine::test {

// Everything in the file at `path`, byte for byte; empty when it cannot be read.
inline std::string fileContents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace kestrine::test
