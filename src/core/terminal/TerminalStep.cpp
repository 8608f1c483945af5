/*
 * Builds the log line for a sequence of terminal steps, separating them with single spaces and
 * passing every value through TypedText::oneLine before it is added or quoted.
 */
#include "core/terminal/TerminalStep.h"

#include "core/terminal/TypedText.h"

namespace kestrine {

std::string TerminalStep::describe(const std::vector<TerminalStep>& steps) {
    std::string line;
    for (const TerminalStep& step : steps) {
        if (!line.empty())
            line += ' ';
        if (step.kind == Kind::key)
            line += TypedText::oneLine(step.value);
        else
            line += (step.kind == Kind::paste ? "paste:\"" : "\"") + TypedText::oneLine(step.value) + "\"";
    }
    return line;
}

}  // namespace kestrine
