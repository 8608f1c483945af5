#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrine {

// What a reply field sends: the typed text without the spaces and tabs around it. Line breaks
// inside and at the ends are the user's and stay.
class ReplyText {
public:
    static std::string trimmed(std::string_view text);
    // A text of spaces and tabs only is never sent.
    static bool canSend(std::string_view text) { return !trimmed(text).empty(); }

    // What Claude Code's prompt makes of a reply typed into it. Its very first character "!" runs
    // the rest as a shell command in the session's folder, without asking; "/" as the first
    // character after any white space (line breaks and zero-width characters included) runs one of
    // its commands. Anything else is a message, also when a later line starts with "!" or "/".
    enum class PromptKind { message, shellCommand, claudeCodeCommand };
    // The field's text as it reaches the prompt: trimmed here, then without the control characters
    // the terminal bridge leaves out.
    static std::string asTyped(std::string_view fieldText);
    // Judged on the text as typed.
    static PromptKind promptKind(std::string_view fieldText);
    // The sentence that tells what typing the field's text at the prompt of an agent working in
    // `cwd` will do, or nothing for a message. The folder and the command's name are outside text
    // and show their hidden characters.
    static std::optional<std::string> promptNotice(std::string_view fieldText, std::string_view cwd);
};

}  // namespace kestrine
