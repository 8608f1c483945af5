#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrine {

// A reply field whose text is typed at the agent's prompt. A text the prompt would run as a command
// (ReplyText::promptKind) must not leave on one Return: the field says what will happen, the first
// Return only asks for a second one, and the second Return on the same text sends it. Editing the
// text in between asks again. The Send button is a deliberate click and sends at once.
class PromptReplyGuard {
public:
    // `cwd`: the folder the agent works in, empty when unknown.
    explicit PromptReplyGuard(std::string cwd) : cwd_(std::move(cwd)) {}

    // Return pressed on the field's text: whether to send it now.
    bool returnSends(std::string_view fieldText);
    // The field's text left, by Return or by the Send button: the next command asks again.
    void sent() { firstReturnOn_.reset(); }

    struct Notice {
        std::string what;  // "Runs as a shell command in /w/api"
        std::string how;   // which key sends it
    };
    // What the field shows under the text; nothing while the text is a message.
    std::optional<Notice> notice(std::string_view fieldText) const;

private:
    bool isAwaitingSecondReturn(std::string_view fieldText) const;

    std::string cwd_;
    // The text, as it would be typed, that the first Return was pressed on.
    std::optional<std::string> firstReturnOn_;
};

}  // namespace kestrine
