/*
 * Pins down both directions of the hook exchange. HookInput::decode turns a request body into a
 * value or refuses it as a whole, AnyCodable carries free-form JSON with its number kinds settled,
 * and HookResponse writes the reply text. The parts meet where permission suggestions decoded from
 * a request are handed back in a response. Much of the input is awkward on purpose: numbers at the
 * edge of their range, very deep nesting, and strings shaped like JSON.
 */
#include <gtest/gtest.h>

#include "core/models/HookInput.h"
#include "core/models/HookResponse.h"
#include "support/LogCapture.h"

namespace kestrine {
namespace {

using nlohmann::json;

TEST(HookInput, RequiredFieldsAloneDecodeAndNullMeansAbsent) {
    // Two ways of being absent are mixed here: the tool fields are null, while the suggestions and
    // the transcript path are missing. Both must end as empty optionals, and the unknown "extra"
    // key must not matter.
    auto input = HookInput::decode(
        R"({"session_id":"s","cwd":"/w","tool_name":null,"tool_input":null,"extra":[1,2]})");
    ASSERT_TRUE(input);
    EXPECT_EQ(input->sessionId, "s");
    EXPECT_EQ(input->cwd, "/w");
    EXPECT_FALSE(input->toolName);
    EXPECT_FALSE(input->toolInput);
    EXPECT_FALSE(input->permissionSuggestions);
    EXPECT_FALSE(input->transcriptPath);
}

TEST(HookInput, EveryTextFieldIsReadByItsExactKey) {
    // Pointers to members let one loop check twelve fields. A text field added to HookInput needs
    // a row here, or its key goes unchecked.
    const std::vector<std::pair<std::string, std::optional<std::string> HookInput::*>> fields = {
        {"tool_name", &HookInput::toolName},
        {"transcript_path", &HookInput::transcriptPath},
        {"hook_event_name", &HookInput::hookEventName},
        {"notification_type", &HookInput::notificationType},
        {"notification_message", &HookInput::notificationMessage},
        {"permission_mode", &HookInput::permissionMode},
        {"title", &HookInput::title},
        {"message", &HookInput::message},
        {"question", &HookInput::question},
        {"error", &HookInput::error},
        {"tool_result", &HookInput::toolResult},
        {"last_assistant_message", &HookInput::lastAssistantMessage},
    };
    for (const auto& [key, member] : fields) {
        SCOPED_TRACE(key);
        // The key is spliced in between two raw strings. For "title" the body ends in
        // "title":"value"}.
        auto input = HookInput::decode(R"({"session_id":"s","cwd":"/w",")" + key + R"(":"value"})");
        ASSERT_TRUE(input);
        EXPECT_EQ((*input).*member, "value");
        // Keys are matched exactly: another letter case is an unknown key, ignored.
        std::string upper = key;
        upper[0] = static_cast<char>(std::toupper(upper[0]));
        auto other = HookInput::decode(R"({"session_id":"s","cwd":"/w",")" + upper + R"(":"value"})");
        ASSERT_TRUE(other);
        EXPECT_FALSE((*other).*member);
        // A number where text is declared fails the whole body.
        EXPECT_FALSE(HookInput::decode(R"({"session_id":"s","cwd":"/w",")" + key + R"(":42})"));
    }
}

TEST(HookInput, BodiesThatFailAsAWhole) {
    // The bodies fail for different reasons: not JSON or not an object, a required field missing,
    // a field of the wrong type, a number too large for a double (1e400), and a text that breaks
    // off.
    for (const char* body :
         {"", "null", "[]", "\"text\"", R"({"cwd":"/w"})", R"({"session_id":"s"})",
          R"({"session_id":1,"cwd":"/w"})", R"({"session_id":"s","cwd":"/w","tool_input":"x"})",
          R"({"session_id":"s","cwd":"/w","tool_input":[]})",
          R"({"session_id":"s","cwd":"/w","permission_suggestions":{}})",
          R"({"session_id":"s","cwd":"/w","tool_input":{"big":1e400}})", R"({"session_id":"s",)"}) {
        // Declared inside the loop, so a message left by an earlier body cannot hide a silent
        // failure.
        std::string error;
        EXPECT_FALSE(HookInput::decode(body, &error)) << body;
        EXPECT_FALSE(error.empty()) << body;
    }
}

TEST(HookInput, DeeplyNestedInputFailsInsteadOfExhaustingTheStack) {
    // The body is about twice the depth in bytes: 400000 levels make 800000 brackets, still less
    // than the 1048576 bytes of a mebibyte.
    const auto nested = [](int depth) {
        return R"({"session_id":"s","cwd":"/w","tool_input":{"a":)" + std::string(depth, '[') +
               std::string(depth, ']') + "}}";
    };
    // Nesting of 100 levels has to pass, so a depth limit must lie above that.
    EXPECT_TRUE(HookInput::decode(nested(100)));
    // Under the one-mebibyte body limit, and deep enough to overflow a recursive walk.
    EXPECT_FALSE(HookInput::decode(nested(400000)));
}

TEST(AnyCodable, KindsFollowTheFixedOrder) {
    struct Case {
        const char* raw;
        json expected;
        // An empty description means the row does not check it; objects get a looser check after
        // the loop.
        std::string description;
    };
    // A number with a whole value becomes an integer if it fits 64 signed bits, so 3.0 gives 3 and
    // 1e3 gives 1000. 9223372036854775808 is one more than the largest such integer and becomes a
    // double. Null turns into the text "null", also inside arrays and objects, and a quoted "true"
    // stays text.
    const std::vector<Case> cases = {
        {R"("text")", "text", "text"},
        {R"("true")", "true", "true"},
        {"3", 3, "3"},
        {"3.0", 3, "3"},
        {"1e3", 1000, "1000"},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
        {"9223372036854775808", 9223372036854775808.0, "9.223372036854776e+18"},
        // Beyond the smallest integer: the parser rounds it to the double -2^63, which a number that
        // fits would round to as well; at both ends such a double stays a double.
        {"-9223372036854775809", -9223372036854775808.0, "-9.223372036854776e+18"},
        {"-9223372036854775808.0", -9223372036854775808.0, "-9.223372036854776e+18"},
        {"18446744073709551615", 18446744073709551615.0, "1.8446744073709552e+19"},
        {"3.5", 3.5, "3.5"},
        {"true", true, "true"},
        {"null", "null", "null"},
        {R"([1,"a",true,null])", json::array({1, "a", true, "null"}),
         "[\n  1,\n  \"a\",\n  true,\n  \"null\"\n]"},
        {R"({"a":null,"b":{"c":[null]}})", json({{"a", "null"}, {"b", {{"c", {"null"}}}}}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        auto value = AnyCodable::decode(json::parse(c.raw));
        ASSERT_TRUE(value);
        EXPECT_EQ(value->value(), c.expected);
        // The JSON library compares numbers across kinds, so 3 equals 3.0 and the check above
        // would pass for either. It also parses a bare 3 as unsigned, while the expected value is
        // signed, so this line pins the kind that decode has to settle on.
        EXPECT_EQ(value->value().type(), c.expected.type());
        if (!c.description.empty()) {
            EXPECT_EQ(value->description(), c.description);
        }
    }
    const auto object = AnyCodable::decode(json::parse(R"({"a":null})"));
    EXPECT_NE(object->description().find('\n'), std::string::npos) << "objects show as indented JSON";
}

// Everything up to the value of "behavior". Three objects are open at this point, which is why
// complete replies below end in three braces.
const std::string prefix =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":")";

TEST(HookResponse, AllowAndDenyAreExactBytes) {
    // The order of the keys is part of the check. A plain nlohmann::json object would sort
    // "decision" before "hookEventName", so dumping one would not give this text.
    EXPECT_EQ(HookResponse::permissionDecision(PermissionBehavior::allow).json, prefix + "allow\"}}}");
    EXPECT_EQ(HookResponse::permissionDecision(PermissionBehavior::deny).json, prefix + "deny\"}}}");
}

TEST(HookResponse, DenialCarriesTheMessageAsAnEscapedJsonString) {
    const std::string denyPrefix = prefix + R"(deny","message":)";
    struct Case {
        std::string message;
        std::string encoded;  // exactly what follows "message":
    };
    // Control characters must be escaped, while valid characters beyond ASCII stay as they are.
    // The row with the NUL gives its length of 20, since a string built from the bare literal
    // would end at the NUL. Two invalid bytes become two replacement characters.
    const Case cases[] = {
        {"please change X", R"("please change X")"},
        {"", R"("")"},
        {"say \"hi\" to C:\\dir", R"("say \"hi\" to C:\\dir")"},
        {"line one\nline two\r\ttab", R"("line one\nline two\r\ttab")"},
        {std::string("nul\0 esc\x1b[201~ bell\a", 20), R"("nul\u0000 esc\u001b[201~ bell\u0007")"},
        {"caf\u00e9 \u6f22\u5b57 \U0001F600", "\"caf\u00e9 \u6f22\u5b57 \U0001F600\""},
        {"\"}]}}}, {\"behavior\":\"allow", R"("\"}]}}}, {\"behavior\":\"allow")"},
        {"bad \xff\xfe byte", "\"bad \uFFFD\uFFFD byte\""},
    };
    for (const Case& c : cases) {
        const std::string body = HookResponse::permissionDenial(c.message).json;
        EXPECT_EQ(body, denyPrefix + c.encoded + "}}}") << c.encoded;
        // It parses back to one deny decision whose message is the text (invalid bytes replaced).
        const json parsed = json::parse(body);
        // Exactly two keys, behavior and message: a message that looks like the end of the object
        // plus a new "allow" must not add or change one.
        EXPECT_EQ(parsed["hookSpecificOutput"]["decision"].size(), 2u);
        EXPECT_EQ(parsed["hookSpecificOutput"]["decision"]["behavior"], "deny");
        if (c.message.find('\xff') == std::string::npos) {
            EXPECT_EQ(parsed["hookSpecificOutput"]["decision"]["message"], c.message);
        }
    }
}

TEST(HookResponse, UpdatedInputCarriesAnswersThatCannotBreakOut) {
    // One answer tries to close the objects and add a deny, the other holds an invalid byte. The
    // first must come back unchanged as text, the second with the replacement character.
    const json input = {{"questions", json::array({{{"question", "Which?"}}})},
                        {"answers", {{"Which?", "\"}}}, {\"behavior\":\"deny"}, {"bad", "x \xff y"}}}};
    const std::string body = HookResponse::permissionDecisionWithInput(input).json;
    // rfind with position 0 can match at the start alone, which makes this a test for a prefix.
    EXPECT_EQ(
        body.rfind(
            R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow","updatedInput":{)",
            0),
        0u);
    const json decision = json::parse(body)["hookSpecificOutput"]["decision"];
    EXPECT_EQ(decision.size(), 2u);
    EXPECT_EQ(decision["behavior"], "allow");
    EXPECT_EQ(decision["updatedInput"]["answers"]["Which?"], "\"}}}, {\"behavior\":\"deny");
    EXPECT_EQ(decision["updatedInput"]["answers"]["bad"], "x \uFFFD y");
}

TEST(HookResponse, AlwaysPassesSuggestionsBackOrFallsBackToTheTool) {
    // Has to exist before the calls below, because the last line checks that none of them logged
    // anything.
    test::LogCapture log;
    auto input = HookInput::decode(
        R"({"session_id":"s","cwd":"/w","permission_suggestions":[{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"ls:*"}],"behavior":"allow","destination":"localSettings"},null]})");
    ASSERT_TRUE(input);
    const std::string always =
        HookResponse::permissionDecisionAlways(input->permissionSuggestions, "Bash").json;
    const std::string expectedPrefix = prefix + R"(allow","updatedPermissions":)";
    ASSERT_EQ(always.rfind(expectedPrefix, 0), 0u);
    // The null in the list of suggestions comes back as the text "null", as AnyCodable turns it
    // into that while decoding.
    EXPECT_EQ(
        json::parse(always)["hookSpecificOutput"]["decision"]["updatedPermissions"],
        json::parse(
            R"([{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"ls:*"}],"behavior":"allow","destination":"localSettings"},"null"])"));
    // The suggestions contain no spaces themselves, so a space anywhere would mean the reply was
    // not written compactly.
    EXPECT_EQ(always.find(' '), std::string::npos);
    EXPECT_EQ(always.find("allowAlways"), std::string::npos);

    const std::string fallback = prefix + R"(allow","updatedPermissions":[{"type":"toolAlwaysAllow","tool":)";
    // An absent list and an empty one take the same way out: a single toolAlwaysAllow entry that
    // names the tool.
    EXPECT_EQ(HookResponse::permissionDecisionAlways(std::nullopt, "Bash").json, fallback + "\"Bash\"}]}}}");
    EXPECT_EQ(HookResponse::permissionDecisionAlways(std::vector<AnyCodable>{}, "Bash").json,
              fallback + "\"Bash\"}]}}}");
    // The tool name goes into the reply too, so its quote and backslash have to be escaped for the
    // body to parse.
    const std::string awkward = HookResponse::permissionDecisionAlways(std::nullopt, "we\"ird\\tool").json;
    EXPECT_EQ(json::parse(awkward)["hookSpecificOutput"]["decision"]["updatedPermissions"][0]["tool"],
              "we\"ird\\tool");
    EXPECT_TRUE(log.lines().empty()) << "no warning for absent or empty suggestions";
}

}  // namespace
}  // namespace kestrine
