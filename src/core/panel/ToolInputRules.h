#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/models/AnyCodable.h"

namespace kestrine {

using ToolInput = std::map<std::string, AnyCodable>;

// How the tool input view lays out a tool call's input: which keys come first and which values are
// shown verbatim as code rather than rendered as Markdown. The decision looks only at the key (and,
// for "content", at the file it is written to), never at the value's own text.
class ToolInputRules {
public:
    // The keys in plain code-point order: digits, then capitals, then "_", then small letters.
    static std::vector<std::string> orderedKeys(const ToolInput& toolInput);

    // Code keys are always code. "content" is prose only when the sibling "file_path" ends in ".md"
    // (case-sensitive): a Markdown file's body is rendered, any other file body shown verbatim.
    // Every other key (plan, description, prompt, message, text, body, and the unknown ones) is prose.
    static bool looksLikeCode(const std::string& key, const ToolInput& toolInput);

    static const std::vector<std::string>& codeKeys();
};

}  // namespace kestrine
