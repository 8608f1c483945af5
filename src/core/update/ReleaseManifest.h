#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrine {

// What the publisher signs for a release: which release it is and which archive holds it. The feed's
// own version and build are not signed, so a feed could offer any older archive under a newer number;
// the manifest ties the number to the archive's bytes under one signature.
//
// The text is a JSON object: {"archive": "Kestrine.zip", "build": 43, "sha256": "<64 lowercase hex
// digits>", "version": "1.9.13"}. Members we do not know are ignored.
struct ReleaseManifest {
    std::string version;     // as the program reports it, e.g. "1.9.13"
    std::int64_t build = 0;  // greater than zero
    std::string archive;     // the archive's file name on the update server, without folders
    std::string sha256;      // the archive's SHA-256, 64 lowercase hexadecimal digits

    bool operator==(const ReleaseManifest&) const = default;

    // The manifest's text: compact, members in sorted order.
    std::string encode() const;
    // The manifest in `text`, or absent with a one-line reason in `error`.
    static std::optional<ReleaseManifest> decode(std::string_view text, std::string* error = nullptr);
};

}  // namespace kestrine
