/*
 * Decides what a notification's detail offers from its type and its transcript. Passive types get
 * no reply area, and their transcript is not read. For the others the two readers are tried in
 * turn, and a plain text field is the last resort.
 */
#include "core/panel/NotificationDetailContent.h"

#include "core/transcript/TranscriptParser.h"

namespace kestrine {

NotificationDetailContent NotificationDetailContent::of(const NotificationEntry& entry,
                                                        const QuestionReader& lastQuestions,
                                                        const QuestionReader& numberedOptions) {
    NotificationDetailContent content;
    content.showsFollowUp = entry.notificationType == "stop";
    content.showsConversation = !entry.transcriptPath.empty();
    const bool asks = !entry.meta().isPassive;
    if (asks && !entry.transcriptPath.empty()) {
        // Order is precedence: numbered options are looked for only when the first reader gives
        // nothing or an empty list. The pairs hold pointers, so the std::function objects are not
        // copied.
        for (const auto& [reader, kind] : {std::pair{&lastQuestions, Reply::questions},
                                           std::pair{&numberedOptions, Reply::numberedOptions}}) {
            auto found = (*reader)(entry.transcriptPath);
            if (found && !found->empty()) {
                content.reply = kind;
                content.questions = std::move(*found);
                return content;
            }
        }
    }
    // Without a transcript path an "idle_prompt" entry ends here with a text field, and
    // "session_end" with none.
    content.reply = asks ? Reply::textInput : Reply::none;
    return content;
}

NotificationDetailContent NotificationDetailContent::of(const NotificationEntry& entry) {
    return of(
        entry, [](const std::string& path) { return TranscriptParser::parseLastQuestions(path); },
        [](const std::string& path) { return TranscriptParser::parseNumberedOptions(path); });
}

std::string NotificationDetailContent::subtitleTitle(const NotificationEntry& entry) {
    return entry.title.empty() ? entry.meta().displayTitle : entry.title;
}

}  // namespace kestrine
