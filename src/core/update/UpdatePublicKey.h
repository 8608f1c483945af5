#pragma once

#include <string>
#include <string_view>

namespace kestrine {

// The Ed25519 public key that update archives must be signed for. A build sets it as 64 hexadecimal
// digits (scripts/sign-release prints them when it makes the key pair); a build without one installs
// no updates.
class UpdatePublicKey {
public:
    // The key's 32 bytes; empty when the build carries none.
    static std::string builtIn();
    // The bytes of `hex` (two digits a byte, either case); empty when it is not hexadecimal.
    static std::string fromHex(std::string_view hex);
};

}  // namespace kestrine
