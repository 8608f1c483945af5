// A session transcript of any content: every reader the panel and the hook routes use.
#include <cstdint>

#include "FuzzSupport.h"
#include "core/transcript/TranscriptParser.h"
#include "core/transcript/TranscriptProbes.h"

using namespace kestrine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = (fuzz::scratchFolder() / "session.jsonl").string();
    fuzz::writeFile(path, fuzz::text(data, size));

    const auto messages = TranscriptParser::parseLastMessages(path, 10);
    fuzz::require(messages.size() <= 10, "at most the messages asked for");
    for (const auto& message : messages)
        fuzz::require(!message.textContent.empty() || !message.toolUses.empty(), "no empty messages");
    if (const auto questions = TranscriptParser::parseLastQuestions(path))
        fuzz::require(!questions->empty(), "questions found are not none");
    if (const auto numbered = TranscriptParser::parseNumberedOptions(path))
        fuzz::require(numbered->size() == 1 && numbered->front().options.size() >= 2,
                      "a numbered list has choices");
    TranscriptParser::claudeCodeVersion(path);
    TranscriptProbes::lastUserPrompt(path);
    TranscriptProbes::lastAssistantMessage(path);
    TranscriptProbes::transcriptHasPendingQuestion(path);
    return 0;
}
