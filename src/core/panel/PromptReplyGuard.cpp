/*
 * Holds back a reply the prompt would run as a command until Return is pressed twice on the same
 * typed text, which returnSends() remembers and notice() reads to word its hint.
 */
#include "core/panel/PromptReplyGuard.h"

#include "core/panel/ReplyText.h"

namespace kestrine {

bool PromptReplyGuard::returnSends(std::string_view fieldText) {
    if (!ReplyText::canSend(fieldText))
        return false;
    if (ReplyText::promptKind(fieldText) == ReplyText::PromptKind::message ||
        isAwaitingSecondReturn(fieldText)) {
        sent();
        return true;
    }
    // Replaces any text remembered before, so after an edit from "!ls" to "!ls -a" the next Return
    // only asks again.
    firstReturnOn_ = ReplyText::asTyped(fieldText);
    return false;
}

std::optional<PromptReplyGuard::Notice> PromptReplyGuard::notice(std::string_view fieldText) const {
    std::optional<std::string> what = ReplyText::promptNotice(fieldText, cwd_);
    if (!what)
        return std::nullopt;
    return Notice{std::move(*what), isAwaitingSecondReturn(fieldText) ? "Press Return again to send it."
                                                                      : "Press Return twice to send it."};
}

// Two field texts typed alike are one reply: a space added at the end changes nothing.
bool PromptReplyGuard::isAwaitingSecondReturn(std::string_view fieldText) const {
    return firstReturnOn_ && *firstReturnOn_ == ReplyText::asTyped(fieldText);
}

}  // namespace kestrine
