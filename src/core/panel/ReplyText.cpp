/*
 * Decides what a reply becomes once it is typed at the prompt: a shell command, a Claude Code
 * command or a plain message. promptKind() and promptNotice() both work on asTyped(), so they
 * judge the characters that arrive there and not the raw field. The helpers that look for the
 * first visible character and the command's name step through whole UTF-8 characters, so no
 * character is split.
 */
#include "core/panel/ReplyText.h"

#include "core/panel/RevealedText.h"
#include "core/terminal/TypedText.h"
#include "core/util/Text.h"
#include "core/util/Utf8.h"

namespace kestrine {
namespace {

// Where the text's first character other than white space and invisible format characters starts.
std::size_t firstVisible(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t next = position;
        // decodeAt() moves `next` past the character, while `position` follows only if the
        // character is skipped. The result is thus the start of the visible character, or
        // text.size() when there is none.
        const char32_t c = Utf8::decodeAt(text, next);
        if (!Text::isUnicodeWhitespaceOrNewline(c) && !RevealedText::isHiddenFormatCharacter(c))
            break;
        position = next;
    }
    return position;
}

// The command's name: from the "/" to the first white space, at most kNameLength characters of it.
constexpr std::size_t kNameLength = 60;
std::string commandName(std::string_view text) {
    const std::size_t begin = firstVisible(text);
    std::size_t end = begin;
    while (end < text.size()) {
        std::size_t next = end;
        if (Text::isUnicodeWhitespaceOrNewline(Utf8::decodeAt(text, next)))
            break;
        end = next;
    }
    const std::string_view name = text.substr(begin, end - begin);
    const std::string_view shown = Utf8::firstCodePoints(name, kNameLength);
    // A shorter view means the name was cut, and only then is the ellipsis added.
    return std::string(shown) + (shown.size() < name.size() ? "\u2026" : "");
}

}  // namespace

std::string ReplyText::trimmed(std::string_view text) {
    // A line break is not blank here and stops the trimming, so "hi \n" keeps its space.
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string ReplyText::asTyped(std::string_view fieldText) {
    return TypedText::typeable(trimmed(fieldText));
}

ReplyText::PromptKind ReplyText::promptKind(std::string_view fieldText) {
    const std::string typed = asTyped(fieldText);
    // Nothing is skipped before "!", unlike before "/": typed text "\n!ls" is a message, but
    // "\n/help" is a command.
    if (!typed.empty() && typed.front() == '!')
        return PromptKind::shellCommand;
    const std::size_t first = firstVisible(typed);
    if (first < typed.size() && typed[first] == '/')
        return PromptKind::claudeCodeCommand;
    return PromptKind::message;
}

std::optional<std::string> ReplyText::promptNotice(std::string_view fieldText, std::string_view cwd) {
    switch (promptKind(fieldText)) {
        case PromptKind::shellCommand:
            return "Runs as a shell command in " +
                   (cwd.empty() ? std::string("the agent's folder") : RevealedText::reveal(cwd));
        case PromptKind::claudeCodeCommand:
            return "Runs the Claude Code command " + RevealedText::reveal(commandName(asTyped(fieldText)));
        case PromptKind::message:
            break;
    }
    return std::nullopt;
}

}  // namespace kestrine
