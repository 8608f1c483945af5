/*
 * Checks the two rules for showing a tool's input: the order of its keys, and whether a value is
 * treated as code or prose. The key alone decides in most cases; "content" also depends on the
 * file path stored beside it, which is why the whole input is passed along.
 */
#include "core/panel/ToolInputRules.h"

#include <gtest/gtest.h>

namespace kestrine {
namespace {

// Expects a JSON object whose values all decode, since each result is dereferenced unchecked.
ToolInput input(const nlohmann::json& object) {
    ToolInput result;
    for (const auto& [key, value] : object.items())
        result.emplace(key, *AnyCodable::decode(value));
    return result;
}

TEST(ToolInputRulesTest, KeysSortInCodePointOrder) {
    const auto keys = ToolInputRules::orderedKeys(input({{"old_string", "a"},
                                                         {"new_string", "b"},
                                                         {"file_path", "/x"},
                                                         {"Zeta", 1},
                                                         {"_private", 2},
                                                         {"9lives", 3},
                                                         {"\u00e9t\u00e9", 4},
                                                         {"zzz", 5}}));
    // Digits come before capitals, then the underscore, then small letters. The accented key
    // starts with U+00E9 and so follows "zzz", where a sort by language rules would put it near
    // "e".
    const std::vector<std::string> expected{"9lives",     "Zeta",       "_private", "file_path",
                                            "new_string", "old_string", "zzz",      "\u00e9t\u00e9"};
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(ToolInputRules::orderedKeys({}).empty());
}

TEST(ToolInputRulesTest, CodeKeysAreCodeAndEverythingElseProse) {
    // This input has no file path, so the answers below come from the key alone. Keys absent from
    // it are asked about too.
    const ToolInput bash = input({{"command", "ls"}, {"description", "List files"}});
    const std::pair<const char*, bool> cases[] = {
        {"command", true},   {"new_source", true}, {"old_string", true},   {"new_string", true},
        {"file_path", true}, {"plan", false},      {"description", false}, {"prompt", false},
        {"message", false},  {"text", false},      {"body", false},        {"todos", false},
        {"Command", false},  {"", false},
    };
    for (const auto& [key, code] : cases)
        EXPECT_EQ(ToolInputRules::looksLikeCode(key, bash), code) << key;
}

TEST(ToolInputRulesTest, ContentFollowsTheFileItIsWrittenTo) {
    // Only a path that ends in exactly ".md" makes the content prose. Capitals or a further suffix
    // make it code, as does a missing path; 42 reads as "42", which lacks the ending.
    const std::pair<nlohmann::json, bool> cases[] = {
        {{{"content", "# Title"}, {"file_path", "/repo/README.md"}}, false},
        {{{"content", "# Title"}, {"file_path", "/repo/README.MD"}}, true},
        {{{"content", "int main() {}"}, {"file_path", "/repo/main.cpp"}}, true},
        {{{"content", "x"}, {"file_path", "/repo/notes.md.bak"}}, true},
        {{{"content", "x"}, {"file_path", ".md"}}, false},
        {{{"content", "no path beside it"}}, true},
        // A path that is not text is judged by its display text.
        {{{"content", "x"}, {"file_path", 42}}, true},
    };
    for (const auto& [object, code] : cases) {
        EXPECT_EQ(ToolInputRules::looksLikeCode("content", input(object)), code) << object.dump();
    }
}

}  // namespace
}  // namespace kestrine
