/*
 * Turns the bytes of a hook request into a HookInput, or into nothing and a reason. The helpers
 * throw DecodeError at the first bad key, and decode catches it along with the JSON library's own
 * exceptions, so neither kind reaches the caller. The input is filled in a local and returned only
 * when complete, so a caller never gets a half-read one.
 */
#include "core/models/HookInput.h"

namespace kestrine {
namespace {

using nlohmann::json;

// Used only for control flow inside this namespace and decode; its message becomes the caller's
// error text.
struct DecodeError {
    std::string message;
};

// A missing key and a null both give nothing, while any other type, such as a number, throws.
std::optional<std::string> optionalText(const json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw DecodeError{std::string("Expected text for \"") + key + "\""};
    return it->get<std::string>();
}

// Null counts as missing here too, but an empty text is accepted.
std::string requiredText(const json& body, const char* key) {
    auto value = optionalText(body, key);
    if (!value)
        throw DecodeError{std::string("Missing \"") + key + "\""};
    return *value;
}

// Turns the absent result of AnyCodable::decode into a throw, so one unusable value fails the
// whole body.
AnyCodable decodeValue(const json& raw) {
    std::string error;
    auto value = AnyCodable::decode(raw, &error);
    if (!value)
        throw DecodeError{error};
    return *value;
}

}  // namespace

// The caller's error text is written only on failure and may be a null pointer.
std::optional<HookInput> HookInput::decode(std::string_view bytes, std::string* error) {
    try {
        const json body = json::parse(bytes.begin(), bytes.end());
        if (!body.is_object())
            throw DecodeError{"The body is not a JSON object"};

        HookInput input;
        input.sessionId = requiredText(body, "session_id");
        input.cwd = requiredText(body, "cwd");
        input.toolName = optionalText(body, "tool_name");
        input.transcriptPath = optionalText(body, "transcript_path");
        input.hookEventName = optionalText(body, "hook_event_name");
        input.notificationType = optionalText(body, "notification_type");
        input.notificationMessage = optionalText(body, "notification_message");
        input.permissionMode = optionalText(body, "permission_mode");
        input.title = optionalText(body, "title");
        input.message = optionalText(body, "message");
        input.question = optionalText(body, "question");
        input.error = optionalText(body, "error");
        input.toolResult = optionalText(body, "tool_result");
        input.lastAssistantMessage = optionalText(body, "last_assistant_message");

        // An empty object gives a present but empty map, which differs from an absent tool_input.
        if (const auto it = body.find("tool_input"); it != body.end() && !it->is_null()) {
            if (!it->is_object())
                throw DecodeError{"Expected an object for \"tool_input\""};
            std::map<std::string, AnyCodable> map;
            for (const auto& [key, member] : it->items())
                map.emplace(key, decodeValue(member));
            input.toolInput = std::move(map);
        }
        if (const auto it = body.find("permission_suggestions"); it != body.end() && !it->is_null()) {
            if (!it->is_array())
                throw DecodeError{"Expected an array for \"permission_suggestions\""};
            std::vector<AnyCodable> suggestions;
            for (const auto& element : *it)
                suggestions.push_back(decodeValue(element));
            input.permissionSuggestions = std::move(suggestions);
        }
        return input;
    } catch (const DecodeError& failure) {
        if (error)
            *error = failure.message;
    } catch (const json::exception& failure) {
        // Includes numbers beyond any double, which the parser refuses.
        if (error)
            *error = failure.what();
    }
    return std::nullopt;
}

}  // namespace kestrine
