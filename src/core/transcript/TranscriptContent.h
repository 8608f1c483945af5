#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kestrine {

// The members of transcript records that every reader looks at, read the same way everywhere.
class TranscriptContent {
public:
    // Whether `object` has a string member "type" equal to `type`.
    static bool hasType(const nlohmann::json& object, std::string_view type);
    // The member `key` of `object` when it is a string; null otherwise.
    static const std::string* stringMember(const nlohmann::json& object, std::string_view key);
    // The record's "message" when it is an object; null otherwise.
    static const nlohmann::json* message(const nlohmann::json& record);
    // The member `key` of `object` when it is an array made only of objects; null otherwise.
    static const nlohmann::json* objectArray(const nlohmann::json& object, std::string_view key);
    // The message's "content" when it is an array made only of objects; null otherwise.
    static const nlohmann::json* items(const nlohmann::json& message) {
        return objectArray(message, "content");
    }
    // The message's texts: the "text" of its "text" items, or its content when that is a string.
    static std::vector<std::string> texts(const nlohmann::json& message);
    // Those texts joined with a line feed, untrimmed.
    static std::string joinedTexts(const nlohmann::json& message);
};

}  // namespace kestrine
