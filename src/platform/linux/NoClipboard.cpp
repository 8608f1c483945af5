/*
 * Keeps no state: text() gives nullopt even right after setText().
 */
#include "platform/linux/NoClipboard.h"

namespace kestrine {

std::optional<std::string> NoClipboard::text() const {
    return std::nullopt;
}

void NoClipboard::clear() {}

void NoClipboard::setText(const std::string&) {}

}  // namespace kestrine
