/*
 * Prints one JSON report of what the transcript parser and probes find in a file. run() first
 * opens the file itself to tell the user why it cannot be read, then gives the path to each reader
 * and collects the results. questionsJson() and messagesJson() convert the parsed structures,
 * keeping an absent value visible as null.
 */
#include "app/cli/TranscriptCommand.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "core/transcript/IsoTimestamp.h"
#include "core/transcript/TranscriptParser.h"
#include "core/transcript/TranscriptProbes.h"
#include "core/util/RegularFile.h"

namespace kestrine {
namespace {

using nlohmann::json;

// As many messages as the conversation view shows.
constexpr int shownMessages = 10;

// Serves both "questions" and "numberedOptions". No result becomes null, while a result with an
// empty list becomes [].
json questionsJson(const std::optional<std::vector<ParsedQuestion>>& questions) {
    if (!questions)
        return nullptr;
    // Starts as an explicit array because a default json value is null and would print so when
    // nothing is added.
    json list = json::array();
    for (const ParsedQuestion& question : *questions) {
        json options = json::array();
        for (const QuestionOption& option : question.options) {
            options.push_back(
                {{"index", option.index}, {"label", option.label}, {"description", option.description}});
        }
        list.push_back({{"header", question.header},
                        {"question", question.question},
                        {"multiSelect", question.multiSelect},
                        {"options", std::move(options)}});
    }
    return list;
}

json messagesJson(const std::vector<TranscriptMessage>& messages) {
    json list = json::array();
    for (const TranscriptMessage& message : messages) {
        json toolUses = json::array();
        for (const ToolUseEntry& use : message.toolUses)
            toolUses.push_back({{"name", use.name}, {"input", use.input}});
        // Both arms of the timestamp's conditional must be json, so the missing one is an empty
        // json(), which prints as null.
        list.push_back(
            {{"role", message.role},
             {"text", message.textContent},
             {"toolUses", std::move(toolUses)},
             {"timestamp", message.timestamp ? json(IsoTimestamp::format(*message.timestamp)) : json()}});
    }
    return list;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1 || args.front().empty()) {
        err << "usage: kestrine transcript PATH\n";
        return 2;
    }
    const std::string& path = args.front();
    // The readers treat a file they cannot read as an empty transcript; here the user wants to know.
    if (const RegularFile file(path); !file.isOpen()) {
        // The file type is looked at only when the file was found not to be regular; other
        // failures, such as a missing file, are explained by failure().
        if (file.isNotRegular() && S_ISDIR(file.info().st_mode))
            err << "kestrine transcript: " << path << " is a folder, not a transcript\n";
        else if (file.isNotRegular())
            err << "kestrine transcript: " << path << " is not a regular file\n";
        else
            err << "kestrine transcript: cannot read " << path << ": " << file.failure() << "\n";
        return 1;
    }

    // Kept in a variable because it is used twice below, for the test and for the value.
    const std::optional<std::string> prompt = TranscriptProbes::lastUserPrompt(path);
    // nlohmann::json sorts object keys, so the output begins with "hasPendingQuestion" and ends
    // with "questions", whatever the order here.
    const json report = {
        {"path", path},
        {"messages", messagesJson(TranscriptParser::parseLastMessages(path, shownMessages))},
        {"questions", questionsJson(TranscriptParser::parseLastQuestions(path))},
        {"numberedOptions", questionsJson(TranscriptParser::parseNumberedOptions(path))},
        {"lastUserPrompt", prompt ? json(*prompt) : json()},
        {"lastAssistantMessage", TranscriptProbes::lastAssistantMessage(path)},
        {"hasPendingQuestion", TranscriptProbes::transcriptHasPendingQuestion(path)},
    };
    // Bytes that are not valid UTF-8, in the path or in a message, are replaced with U+FFFD; the
    // default handler would throw instead. The `false` leaves other non-ASCII text unescaped.
    out << report.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
    return 0;
}

}  // namespace

Command makeTranscriptCommand() {
    return Command{"transcript", "transcript PATH",
                   "print as JSON what the panel reads from a session transcript (messages, questions)", run};
}

}  // namespace kestrine
