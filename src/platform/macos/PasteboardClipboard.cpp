/*
 * Reads and writes the pasteboard through short-lived child processes and keeps no state between
 * calls.
 */
#include "platform/macos/PasteboardClipboard.h"

#include "core/util/ProcessRunner.h"

namespace kestrine {

std::optional<std::string> PasteboardClipboard::text() const {
    // pbpaste prints nothing when the pasteboard holds no text.
    ProcessRunner::Result result = ProcessRunner::run({"/usr/bin/pbpaste", "-Prefer", "txt"});
    // A failed run and an empty pasteboard look the same to the caller: both give nullopt.
    if (!result.succeeded() || result.output.empty())
        return std::nullopt;
    // The move is needed because a member of a local is not moved implicitly; without it the text
    // would be copied.
    return std::move(result.output);
}

void PasteboardClipboard::clear() {
    ProcessRunner::run({"/usr/bin/pbcopy"}, std::string());
}

void PasteboardClipboard::setText(const std::string& text) {
    ProcessRunner::run({"/usr/bin/pbcopy"}, text);
}

}  // namespace kestrine
