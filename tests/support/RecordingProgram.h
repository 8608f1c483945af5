#pragma once

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/FileContents.h"

namespace kestrine::test {

// A stand-in for a terminal's command-line program: each call records its arguments, what it read on
// standard input and the value of one environment variable, prints what answer() set for any of its
// arguments (a listing), and exits with the status set by exitWith().
class RecordingProgram {
public:
    struct Call {
        std::vector<std::string> args;
        std::string input;
        std::string variable;
        bool operator==(const Call&) const = default;
    };

    // Writes the program at `folder`/`name`; `variable` is the environment variable it records.
    RecordingProgram(const std::filesystem::path& folder, const std::string& name,
                     const std::string& variable)
        : program_(folder / name),
          records_(folder / (name + "-calls")),
          answers_(folder / (name + "-answers")),
          status_(folder / (name + "-status")) {
        std::filesystem::create_directories(records_);
        std::filesystem::create_directories(answers_);
        std::ofstream(program_) << "#!/bin/sh\n"
                                   "dir='"
                                << records_.string()
                                << "'\n"
                                   "n=$(ls \"$dir\" | grep -c '\\.args$')\n"
                                   "printf '%s\\n' \"$@\" > \"$dir/$n.args\"\n"
                                   "printf '%s' \"$"
                                << variable
                                << "\" > \"$dir/$n.variable\"\n"
                                   "cat > \"$dir/$n.input\"\n"
                                   "for a in \"$@\"; do [ -f '"
                                << answers_.string() << "'/\"$a\" ] && cat '" << answers_.string()
                                << "'/\"$a\"; done\n"
                                   "exit $(cat '"
                                << status_.string() << "' 2>/dev/null || echo 0)\n";
        std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
    }

    std::string path() const { return program_.string(); }
    void exitWith(int status) const { std::ofstream(status_) << status; }
    // What a call with `argument` among its arguments prints (`kitty @ ls`: "ls").
    void answer(const std::string& argument, const std::string& output) const {
        std::ofstream(answers_ / argument) << output;
    }

    std::vector<Call> calls() const {
        std::vector<Call> result;
        for (int n = 0;; ++n) {
            const auto file = [&](const char* kind) { return records_ / (std::to_string(n) + kind); };
            if (!std::filesystem::exists(file(".args")))
                return result;
            Call call;
            std::ifstream lines(file(".args"));
            for (std::string line; std::getline(lines, line);)
                call.args.push_back(line);
            call.input = fileContents(file(".input"));
            call.variable = fileContents(file(".variable"));
            result.push_back(call);
        }
    }
    void forget() const {
        std::filesystem::remove_all(records_);
        std::filesystem::create_directories(records_);
    }

private:
    std::filesystem::path program_, records_, answers_, status_;
};

// Control bytes shown as escapes, in test failures.
inline void PrintTo(const RecordingProgram::Call& call, std::ostream* out) {
    for (const auto& arg : call.args)
        *out << arg << ' ';
    *out << "<<";
    for (unsigned char c : call.input) {
        if (c < 0x20)
            *out << "\\x" << std::hex << int(c) << std::dec;
        else
            *out << c;
    }
    *out << ">> " << call.variable;
}

}  // namespace kestrine::test
