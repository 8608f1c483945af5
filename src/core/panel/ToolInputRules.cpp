/*
 * Decides the order in which a tool call's input keys are listed and whether a value is shown as
 * code, working from the key and, for "content", the sibling path.
 */
#include "core/panel/ToolInputRules.h"

#include <algorithm>

namespace kestrine {

const std::vector<std::string>& ToolInputRules::codeKeys() {
    static const std::vector<std::string> keys{"command", "new_source", "old_string", "new_string",
                                               "file_path"};
    return keys;
}

std::vector<std::string> ToolInputRules::orderedKeys(const ToolInput& toolInput) {
    // The map orders its keys by unsigned byte value, which for UTF-8 text is code-point order.
    std::vector<std::string> keys;
    keys.reserve(toolInput.size());
    for (const auto& [key, value] : toolInput)
        keys.push_back(key);
    return keys;
}

bool ToolInputRules::looksLikeCode(const std::string& key, const ToolInput& toolInput) {
    const auto& code = codeKeys();
    if (std::find(code.begin(), code.end(), key) != code.end())
        return true;
    if (key == "content") {
        const auto filePath = toolInput.find("file_path");
        // Without a path nothing marks the text as Markdown, so it counts as code.
        if (filePath == toolInput.end())
            return true;
        // "notes.md" gives false, while "notes.MD" and "notes.txt" give true.
        return !filePath->second.description().ends_with(".md");
    }
    return false;
}

}  // namespace kestrine
