#pragma once

#include <string>
#include <vector>

namespace kestrine {

// One thing sent to an agent's terminal: a key press (a name from TerminalKeys' vocabulary), a text
// that is pasted and submitted, or a text that is only pasted (into a field the keys after it leave).
struct TerminalStep {
    enum class Kind { key, text, paste };
    Kind kind = Kind::key;
    std::string value;

    static TerminalStep key(std::string name) { return {Kind::key, std::move(name)}; }
    static TerminalStep text(std::string text) { return {Kind::text, std::move(text)}; }
    static TerminalStep paste(std::string text) { return {Kind::paste, std::move(text)}; }
    bool operator==(const TerminalStep&) const = default;

    // The steps on one line for the log: keys by name, texts in quotes, pasted-only texts with a
    // "paste:" before them: `3 "Solarized" Enter`.
    static std::string describe(const std::vector<TerminalStep>& steps);
};

}  // namespace kestrine
