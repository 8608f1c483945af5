#include <gtest/gtest.h>

#include "core/panel/RevealedText.h"

namespace kestrine {
namespace {

TEST(RevealedTextTest, HiddenFormatCharactersBecomeVisibleMarkers) {
    struct Row {
        std::string in;
        std::string out;
    };
    const std::vector<Row> table = {
        // A right-to-left override would draw the command backwards.
        {"echo \u202E~ fr- mr", "echo <U+202E>~ fr- mr"},
        {"a\u2066b\u2069c", "a<U+2066>b<U+2069>c"},
        {"\u200E\u200F\u061C", "<U+200E><U+200F><U+061C>"},
        {"r\u200Bm -rf", "r<U+200B>m -rf"},
        {"x\u200C\u200D\u2060\uFEFF", "x<U+200C><U+200D><U+2060><U+FEFF>"},
        {"\u202A\u202B\u202C\u202D", "<U+202A><U+202B><U+202C><U+202D>"},
        // Ordinary text, other scripts and broken bytes pass unchanged.
        {"ls -la ~/Документы 日本 😀", "ls -la ~/Документы 日本 😀"},
        {"\u2028\u00A0", "\u2028\u00A0"},
        {std::string("bad \xE2\x80 end"), std::string("bad \xE2\x80 end")},
        {"", ""},
    };
    for (const auto& row : table)
        EXPECT_EQ(RevealedText::reveal(row.in), row.out) << row.in;
}

}  // namespace
}  // namespace kestrine
