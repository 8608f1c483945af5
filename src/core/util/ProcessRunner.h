#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrine {

// Runs a program with an argument vector (never through a shell), optionally feeding text to its
// standard input, and collects its standard output. Standard error goes to the null device.
class ProcessRunner {
public:
    struct Result {
        bool launched = false;  // false when the program could not be started
        int exitCode = -1;      // the exit status, or -1 when it did not exit normally
        std::string output;     // everything it wrote to standard output

        bool succeeded() const { return launched && exitCode == 0; }
    };

    // Variables set for the program on top of our own environment (replacing ours of the same name).
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // argv[0] is looked up in $PATH when it has no slash. A program still running after `timeout` is
    // killed and counts as failed (exit code -1).
    static Result run(const std::vector<std::string>& argv,
                      const std::optional<std::string>& input = std::nullopt,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10),
                      const Environment& environment = {});
};

}  // namespace kestrine
