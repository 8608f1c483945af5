#include "core/terminal/TerminalStep.h"

#include "core/terminal/TypedText.h"

namespace kestrine {

std::string TerminalStep::describe(const std::vector<TerminalStep>& steps) {
    std::string line;
    for (const TerminalStep& step : steps) {
        if (!line.empty())
            line += ' ';
        line += step.kind == Kind::key ? TypedText::oneLine(step.value) : "\"" + TypedText::oneLine(step.value) + "\"";
    }
    return line;
}

}  // namespace kestrine
