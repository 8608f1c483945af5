/*
 * Turns the text of a changelog into release records, all or nothing. The public decode parses the
 * text and hands each array element to decodeRelease, which reads its members through small typed
 * helpers and passes each change to decodeChange. The first bad member throws a DecodeError that
 * decode catches, so callers see only an absent result and a reason. Positions in those reasons
 * count from zero.
 */
#include "core/update/Changelog.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/util/BoundedJson.h"

namespace kestrine {
namespace {

using nlohmann::json;

// Carries a reason from any depth of the helpers to the one catch in decode. It does not derive
// from std::exception, so handlers for that type would not stop one thrown elsewhere.
struct DecodeError {
    std::string message;
};

// Where in the document a member sits, for a reason that points at the culprit.
std::string place(std::size_t release, const char* member) {
    return "release " + std::to_string(release) + ", \"" + member + "\"";
}

// The reference points into `object` and is good only while the parsed document lives. A member
// that is present but null is returned like any other and left to the caller's type check.
const json& required(const json& object, const char* member, std::size_t release) {
    const auto it = object.find(member);
    if (it == object.end())
        throw DecodeError{place(release, member) + " is missing"};
    return *it;
}

std::string text(const json& object, const char* member, std::size_t release) {
    const json& value = required(object, member, release);
    if (!value.is_string())
        throw DecodeError{place(release, member) + " is not a string"};
    return value.get<std::string>();
}

// Empty when absent.
std::string optionalText(const json& object, const char* member, std::size_t release) {
    // Only a missing member counts as absent: "manifest": null goes through text and fails the
    // document.
    return object.contains(member) ? text(object, member, release) : std::string();
}

// The JSON library keeps a parsed number without a minus sign as unsigned, so only that form needs
// the upper limit: 9223372036854775808 is refused here, where the conversion below would make it
// negative. Zero and negative numbers pass.
std::int64_t integer(const json& object, const char* member, std::size_t release) {
    const json& value = required(object, member, release);
    // A whole number that fits; 42.0 or a number beyond 64 bits is not a build number.
    const bool fits =
        value.is_number_integer() &&
        (!value.is_number_unsigned() ||
         value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    if (!fits)
        throw DecodeError{place(release, member) + " is not an integer"};
    return value.get<std::int64_t>();
}

ChangelogChange decodeChange(const json& value, std::size_t release, std::size_t index) {
    const std::string where = "release " + std::to_string(release) + ", change " + std::to_string(index);
    if (!value.is_object())
        throw DecodeError{where + " is not an object"};
    const auto type = value.find("type");
    if (type == value.end())
        throw DecodeError{where + ", \"type\" is missing"};
    if (!type->is_string())
        throw DecodeError{where + ", \"type\" is not a string"};
    // get_ref throws when the value is not a string, so the type check above has to come first.
    const auto known = changeTypeFromRaw(type->get_ref<const std::string&>());
    if (!known)
        // Written as JSON, so that a line break in it cannot start a line of its own in the log.
        throw DecodeError{where + ", unknown type " + type->dump()};
    const auto line = value.find("text");
    if (line == value.end())
        throw DecodeError{where + ", \"text\" is missing"};
    if (!line->is_string())
        throw DecodeError{where + ", \"text\" is not a string"};
    return ChangelogChange{*known, line->get<std::string>()};
}

ChangelogRelease decodeRelease(const json& value, std::size_t index) {
    if (!value.is_object())
        throw DecodeError{"release " + std::to_string(index) + " is not an object"};
    ChangelogRelease release;
    release.version = text(value, "version", index);
    // The version goes into what the log and the update banner say of a release.
    if (std::any_of(release.version.begin(), release.version.end(),
                    [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        throw DecodeError{place(index, "version") + " is not one line of text"};
    release.build = integer(value, "build", index);
    release.date = text(value, "date", index);
    release.highlights = text(value, "highlights", index);
    const json& changes = required(value, "changes", index);
    if (!changes.is_array())
        throw DecodeError{place(index, "changes") + " is not an array"};
    // An empty array passes and gives a release without changes; otherwise the order of the
    // document is kept.
    for (std::size_t i = 0; i < changes.size(); ++i)
        release.changes.push_back(decodeChange(changes[i], index, i));
    release.manifest = optionalText(value, "manifest", index);
    release.manifestSignature = optionalText(value, "manifestSignature", index);
    return release;
}

}  // namespace

std::optional<std::vector<ChangelogRelease>> Changelog::decode(std::string_view json, std::string* error) {
    // `error` may be null, so the parser's reason goes into a local string first.
    std::string syntax;
    const auto document = BoundedJson::parse(json, &syntax);
    if (!document) {
        if (error)
            *error = "not JSON: " + syntax;
        return std::nullopt;
    }
    // An empty array is still a valid changelog and gives an empty list, not an absent one.
    if (!document->is_array()) {
        if (error)
            *error = "the changelog is not a JSON array";
        return std::nullopt;
    }
    // A throw from any release drops the whole list, including the releases already decoded.
    try {
        std::vector<ChangelogRelease> releases;
        releases.reserve(document->size());
        for (std::size_t i = 0; i < document->size(); ++i)
            releases.push_back(decodeRelease((*document)[i], i));
        return releases;
    } catch (const DecodeError& failure) {
        if (error)
            *error = failure.message;
    }
    return std::nullopt;
}

}  // namespace kestrine
