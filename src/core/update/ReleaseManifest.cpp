/*
 * Writes a release manifest as JSON text and reads such text back strictly. decode first makes
 * sure all four members exist, then checks the type and form of each, and fills a manifest only
 * once everything has passed. encode checks nothing, so it can write values that decode would
 * refuse.
 */
#include "core/update/ReleaseManifest.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/util/BoundedJson.h"

namespace kestrine {
namespace {

using nlohmann::json;

// A version is compared with what the program prints; it stays one short line of visible characters.
bool plainText(const std::string& text, std::size_t longest) {
    // The space, 0x20, is outside the range too, so "1.9 beta" is refused, as is any byte of a
    // non-ASCII character.
    return !text.empty() && text.size() <= longest &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; });
}

bool fileName(const std::string& text) {
    // Without a slash, and being neither "." nor "..", the name cannot lead into another folder.
    return plainText(text, 255) && text.find('/') == std::string::npos && text != "." && text != "..";
}

bool lowercaseHex(const std::string& text) {
    // Two digits for each of the 32 bytes of a SHA-256. Refusing capitals leaves each digest a
    // single spelling.
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A whole number from 1 up to the largest signed 64-bit one; 43.0 is not a build number.
bool positiveBuild(const json& value) {
    // Parsed numbers without a minus sign take this branch. The upper limit keeps the later
    // conversion to a signed build from turning 9223372036854775808 negative.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() >= 1 &&
               value.get<std::uint64_t>() <=
                   static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return value.is_number_integer() && value.get<std::int64_t>() >= 1;
}

}  // namespace

std::string ReleaseManifest::encode() const {
    // The library's default object sorts its members by name and dump() adds no spaces, so equal
    // manifests give equal bytes, which matters for a signature made over the text. dump() throws
    // if a string is not valid UTF-8.
    return json{{"archive", archive}, {"build", build}, {"sha256", sha256}, {"version", version}}.dump();
}

std::optional<ReleaseManifest> ReleaseManifest::decode(std::string_view text, std::string* error) {
    const auto refuse = [&](const std::string& why) -> std::optional<ReleaseManifest> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    std::string syntax;
    const auto document = BoundedJson::parse(text, &syntax);
    if (!document)
        return refuse("not JSON: " + syntax);
    if (!document->is_object())
        return refuse("not a JSON object");
    // Has to run before the lookups below: operator[] on a const object requires the member to
    // exist.
    for (const char* name : {"version", "build", "archive", "sha256"}) {
        if (!document->contains(name))
            return refuse(std::string("\"") + name + "\" is missing");
    }
    const json& version = (*document)["version"];
    const json& build = (*document)["build"];
    const json& archive = (*document)["archive"];
    const json& sha256 = (*document)["sha256"];
    if (!version.is_string() || !plainText(version.get_ref<const std::string&>(), 64))
        return refuse("\"version\" is not a short line of visible characters");
    if (!positiveBuild(build))
        return refuse("\"build\" is not a positive whole number");
    if (!archive.is_string() || !fileName(archive.get_ref<const std::string&>()))
        return refuse("\"archive\" is not a file name");
    if (!sha256.is_string() || !lowercaseHex(sha256.get_ref<const std::string&>()))
        return refuse("\"sha256\" is not 64 lowercase hexadecimal digits");
    ReleaseManifest manifest;
    manifest.version = version.get<std::string>();
    manifest.build = build.get<std::int64_t>();
    manifest.archive = archive.get<std::string>();
    manifest.sha256 = sha256.get<std::string>();
    return manifest;
}

}  // namespace kestrine
