/*
 * Picks members out of transcript JSON, treating a missing member and one of the wrong type alike.
 * The single lookups return pointers into the caller's JSON, null when there is no match, so they
 * are valid only while that JSON lives unchanged. The texts are copies.
 */
#include "core/transcript/TranscriptContent.h"

namespace kestrine {

using nlohmann::json;

bool TranscriptContent::hasType(const json& object, std::string_view type) {
    const std::string* value = stringMember(object, "type");
    return value && *value == type;
}

const std::string* TranscriptContent::stringMember(const json& object, std::string_view key) {
    const auto it = object.find(key);
    return (it != object.end() && it->is_string()) ? &it->get_ref<const std::string&>() : nullptr;
}

const json* TranscriptContent::message(const json& record) {
    const auto it = record.find("message");
    return (it != record.end() && it->is_object()) ? &*it : nullptr;
}

const json* TranscriptContent::objectArray(const json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return nullptr;
    // One item that is not an object rejects the whole array, so callers may look up members in
    // every item. An empty array is returned, not null.
    for (const auto& item : *it) {
        if (!item.is_object())
            return nullptr;
    }
    return &*it;
}

std::vector<std::string> TranscriptContent::texts(const json& message) {
    std::vector<std::string> texts;
    if (const json* all = items(message)) {
        for (const auto& item : *all) {
            const std::string* text = stringMember(item, "text");
            if (hasType(item, "text") && text)
                texts.push_back(*text);
        }
    } else if (const std::string* content = stringMember(message, "content")) {
        texts.push_back(*content);
    }
    return texts;
}

std::string TranscriptContent::joinedTexts(const json& message) {
    std::string joined;
    const auto all = texts(message);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Line feeds go only between texts: "a" and "b" give "a\nb", and no texts give an empty
        // string.
        if (i > 0)
            joined += '\n';
        joined += all[i];
    }
    return joined;
}

}  // namespace kestrine
