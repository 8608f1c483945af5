#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/models/NotificationEntry.h"
#include "core/transcript/TranscriptRecords.h"

namespace kestrine {

// What the detail of a notification offers below its message: a follow-up field after a finished
// task, and a reply area: the agent's open questions, a numbered list of choices from its last
// message, a plain reply field, or nothing for an entry that only reports an outcome.
class NotificationDetailContent {
public:
    enum class Reply { questions, numberedOptions, textInput, none };

    using QuestionReader = std::function<std::optional<std::vector<ParsedQuestion>>(const std::string& path)>;

    Reply reply = Reply::none;
    std::vector<ParsedQuestion> questions;  // for questions and numberedOptions
    bool showsFollowUp = false;
    bool showsConversation = false;

    // Reads the transcript through the two readers (the transcript parser's, in the app).
    static NotificationDetailContent of(const NotificationEntry& entry, const QuestionReader& lastQuestions,
                                        const QuestionReader& numberedOptions);
    static NotificationDetailContent of(const NotificationEntry& entry);

    // "Task Complete · 2m ago": the entry's title, else its type's display title, then the age.
    static std::string subtitleTitle(const NotificationEntry& entry);
};

}  // namespace kestrine
