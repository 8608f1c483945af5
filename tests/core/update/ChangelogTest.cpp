#include "core/update/Changelog.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "core/prefs/AppVersion.h"
#include "support/FileContents.h"

namespace kestrine {
namespace {

using nlohmann::json;

// Two releases, newest first, with every change type once.
json goodDocument() {
    return json::parse(R"([
        {"version": "1.9.13", "build": 43, "date": "2027-01-04", "highlights": "Faster panel",
         "changes": [{"type": "new", "text": "Search"}, {"type": "changed", "text": "Wider rows"}]},
        {"version": "1.9.12", "build": 42, "date": "2026-12-16", "highlights": "First release",
         "changes": [{"type": "fixed", "text": "Sounds"}, {"type": "removed", "text": "Old menu"}]}
    ])");
}

TEST(ChangelogTest, DecodesEveryMemberAndChangeTypeInDocumentOrder) {
    json document = goodDocument();
    document[0]["downloadSize"] = 1234;  // a member we do not know is ignored
    // The feed's newest release carries its signed manifest, kept as written for its signature.
    document[0]["manifest"] = "{\"build\": 43}";
    document[0]["manifestSignature"] = "00ff";
    std::string error;
    const auto releases = Changelog::decode(document.dump(), &error);
    ASSERT_TRUE(releases) << error;
    ASSERT_EQ(releases->size(), 2u);
    EXPECT_EQ((*releases)[0],
              (ChangelogRelease{"1.9.13",
                                43,
                                "2027-01-04",
                                "Faster panel",
                                {{ChangeType::new_, "Search"}, {ChangeType::changed, "Wider rows"}},
                                "{\"build\": 43}",
                                "00ff"}));
    EXPECT_EQ((*releases)[1],
              (ChangelogRelease{"1.9.12",
                                42,
                                "2026-12-16",
                                "First release",
                                {{ChangeType::fixed, "Sounds"}, {ChangeType::removed, "Old menu"}},
                                "",
                                ""}));
}

TEST(ChangelogTest, AnEmptyArrayIsAnEmptyChangelog) {
    const auto releases = Changelog::decode("[]");
    ASSERT_TRUE(releases);
    EXPECT_TRUE(releases->empty());
}

struct BadDocument {
    const char* name;
    std::function<void(json&)> spoil;  // applied to goodDocument()
    const char* reason;                // part of the error text
};

class ChangelogFailureTest : public ::testing::TestWithParam<BadDocument> {};

// Each fault sits in the second release where it can, so that a decoder stopping at the first release
// would pass it: one bad member fails the whole document.
const BadDocument badDocuments[] = {
    {"VersionMissing", [](json& d) { d[1].erase("version"); }, "release 1, \"version\" is missing"},
    {"BuildMissing", [](json& d) { d[1].erase("build"); }, "release 1, \"build\" is missing"},
    {"DateMissing", [](json& d) { d[1].erase("date"); }, "release 1, \"date\" is missing"},
    {"HighlightsMissing", [](json& d) { d[1].erase("highlights"); }, "release 1, \"highlights\" is missing"},
    {"ChangesMissing", [](json& d) { d[1].erase("changes"); }, "release 1, \"changes\" is missing"},
    {"VersionANumber", [](json& d) { d[1]["version"] = 1.9; }, "release 1, \"version\" is not a string"},
    {"BuildAString", [](json& d) { d[1]["build"] = "42"; }, "release 1, \"build\" is not an integer"},
    {"BuildAFraction", [](json& d) { d[1]["build"] = 42.5; }, "release 1, \"build\" is not an integer"},
    {"BuildBeyond64Bits", [](json& d) { d[1]["build"] = 18446744073709551615u; },
     "release 1, \"build\" is not an integer"},
    {"DateNull", [](json& d) { d[1]["date"] = nullptr; }, "release 1, \"date\" is not a string"},
    {"HighlightsAnArray", [](json& d) { d[1]["highlights"] = json::array({"a"}); },
     "release 1, \"highlights\" is not a string"},
    {"ChangesAnObject", [](json& d) { d[1]["changes"] = json::object(); },
     "release 1, \"changes\" is not an array"},
    {"ChangeNotAnObject", [](json& d) { d[1]["changes"][1] = "fixed: Sounds"; },
     "release 1, change 1 is not an object"},
    {"ChangeTypeMissing", [](json& d) { d[1]["changes"][0].erase("type"); },
     "release 1, change 0, \"type\" is missing"},
    {"ChangeTextMissing", [](json& d) { d[1]["changes"][0].erase("text"); },
     "release 1, change 0, \"text\" is missing"},
    {"ChangeTextANumber", [](json& d) { d[1]["changes"][0]["text"] = 7; },
     "release 1, change 0, \"text\" is not a string"},
    {"UnknownChangeType", [](json& d) { d[1]["changes"][1]["type"] = "deprecated"; },
     "release 1, change 1, unknown type \"deprecated\""},
    {"ChangeTypeInCapitals", [](json& d) { d[0]["changes"][0]["type"] = "New"; },
     "release 0, change 0, unknown type \"New\""},
    // The reason goes to the log as one line: a feed must not be able to write lines of its own there.
    {"ChangeTypeWithALineBreak", [](json& d) { d[0]["changes"][0]["type"] = "new\n[UpdateChecker] forged"; },
     "release 0, change 0, unknown type \"new\\n[UpdateChecker] forged\""},
    {"VersionWithALineBreak", [](json& d) { d[1]["version"] = "1.9.13\n[UpdateChecker] forged"; },
     "release 1, \"version\" is not one line of text"},
    {"ManifestAnObject", [](json& d) { d[1]["manifest"] = json::object(); },
     "release 1, \"manifest\" is not a string"},
    {"ManifestSignatureANumber", [](json& d) { d[1]["manifestSignature"] = 7; },
     "release 1, \"manifestSignature\" is not a string"},
    {"ReleaseNotAnObject", [](json& d) { d[1] = json::array(); }, "release 1 is not an object"},
    {"NotAnArray", [](json& d) { d = d[0]; }, "the changelog is not a JSON array"},
};

TEST_P(ChangelogFailureTest, FailsTheWholeDocumentWithItsReason) {
    json document = goodDocument();
    GetParam().spoil(document);
    std::string error;
    EXPECT_EQ(Changelog::decode(document.dump(), &error), std::nullopt);
    EXPECT_EQ(error, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Members, ChangelogFailureTest, ::testing::ValuesIn(badDocuments),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChangelogTest, TextThatIsNotJsonSaysWhere) {
    std::string error;
    EXPECT_EQ(Changelog::decode("<html>404</html>", &error), std::nullopt);
    EXPECT_EQ(error.rfind("not JSON: ", 0), 0u) << error;
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
}

// The changelog the program carries describes the version it is built as, newest first.
TEST(ChangelogTest, TheBundledChangelogDescribesTheRunningVersion) {
    std::string error;
    const auto releases = Changelog::decode(test::fileContents(KESTRINE_CHANGELOG), &error);
    ASSERT_TRUE(releases) << error;
    ASSERT_FALSE(releases->empty());
    EXPECT_EQ(releases->front().version, AppVersion::version);
    EXPECT_EQ(releases->front().build, AppVersion::build);
    EXPECT_FALSE(releases->front().changes.empty());
}

}  // namespace
}  // namespace kestrine
