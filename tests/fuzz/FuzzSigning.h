#pragma once

#include <string>

namespace kestrine::fuzz {

// A publisher's key pair of our own, fixed so that seeds signed with it keep verifying from run to
// run: the fuzz targets stand in for the update server's publisher with it.
std::string publisherPublicKey();
// The Ed25519 signature of `text` with the publisher's private key, as bytes.
std::string publisherSignature(const std::string& text);
// Bytes as lowercase hexadecimal, as a feed carries a signature.
std::string hex(const std::string& bytes);

}  // namespace kestrine::fuzz
