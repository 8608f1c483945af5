/*
 * Decodes hexadecimal text into raw bytes, for the key set at build time and also for the
 * signatures and digests that UpdateSignature checks.
 */
#include "core/update/UpdatePublicKey.h"

namespace kestrine {
namespace {

int digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string UpdatePublicKey::builtIn() {
    return fromHex(KESTRINE_UPDATE_PUBLIC_KEY);
}

std::string UpdatePublicKey::fromHex(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return {};
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        // One bad digit discards the whole result, so callers detect damage by the length.
        if (high < 0 || low < 0)
            return {};
        // "a3" gives 10 * 16 + 3 = 163.
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

}  // namespace kestrine
