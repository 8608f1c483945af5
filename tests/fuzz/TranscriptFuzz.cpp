// A session transcript of any content, read from memory by the readers the panel and the hook routes
// use: the same code that reads the file, without writing one per input.
//
// The first byte picks which readers are asked ('0' the messages, '1' the questions, '2' the numbered
// choices, '3' the version, '4' the summary, and so on round), and the rest is the transcript. Every reader
// parses each line it passes, so asking all of them of every input cost about ten whole reads an execution;
// one group at a time keeps each read under test while the fuzzer can still steer to any of them.
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "core/transcript/JsonLinesReader.h"
#include "core/transcript/MemorySource.h"
#include "core/transcript/TranscriptIndex.h"
#include "core/transcript/TranscriptParser.h"
#include "core/transcript/TranscriptProbes.h"

using namespace kestrine;

namespace {

bool sameMessage(const TranscriptMessage& a, const TranscriptMessage& b) {
    if (a.role != b.role || a.textContent != b.textContent || a.timestamp != b.timestamp ||
        a.toolUses.size() != b.toolUses.size())
        return false;
    for (std::size_t i = 0; i < a.toolUses.size(); ++i) {
        if (a.toolUses[i].name != b.toolUses[i].name || a.toolUses[i].input != b.toolUses[i].input)
            return false;
    }
    return true;
}

// The answers folded in record by record from the start, as the transcript index does for a file that
// grows.
TranscriptSummary foldedFromStart(std::string_view bytes) {
    TranscriptSummary summary;
    while (!bytes.empty()) {
        const std::size_t feed = bytes.find('\n');
        const std::string_view line = bytes.substr(0, feed);
        if (!line.empty() && line.size() <= JsonLinesReader::maximumLineBytes) {
            if (auto record = JsonLinesReader::record(line))
                summary.add(*record);
        }
        if (feed == std::string_view::npos)
            break;
        bytes.remove_prefix(feed + 1);
    }
    return summary;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    enum Readers { messages, questions, numberedOptions, version, summary, groups };
    const auto readers = static_cast<Readers>(static_cast<unsigned char>(data[0] - '0') % groups);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const MemorySource source(bytes);

    switch (readers) {
        case messages: {
            const auto all = TranscriptParser::parseLastMessages(source, 10);
            fuzz::require(all.size() <= 10, "at most the messages asked for");
            for (const auto& message : all)
                fuzz::require(!message.textContent.empty() || !message.toolUses.empty(), "no empty messages");
            // Asking for fewer gives the latest of them.
            const auto latest = TranscriptParser::parseLastMessages(source, 3);
            fuzz::require(latest.size() == std::min<std::size_t>(all.size(), 3), "fewer asked, fewer given");
            for (std::size_t i = 0; i < latest.size(); ++i)
                fuzz::require(sameMessage(latest[i], all[all.size() - latest.size() + i]),
                              "fewer asked gives the latest of the same messages");
            break;
        }
        case questions:
            if (const auto found = TranscriptParser::parseLastQuestions(source))
                fuzz::require(!found->empty(), "questions found are not none");
            break;
        case numberedOptions:
            if (const auto numbered = TranscriptParser::parseNumberedOptions(source))
                fuzz::require(numbered->size() == 1 && numbered->front().options.size() >= 2,
                              "a numbered list has choices");
            break;
        case version:
            if (const auto found = TranscriptParser::claudeCodeVersion(source))
                fuzz::require(!found->empty(), "a version found is not empty");
            break;
        case summary: {
            // Read from the end, each question stops at the first record that answers it; folded in
            // from the start, the last record that answers wins. Both must agree.
            const TranscriptSummary fromEnd{TranscriptProbes::lastUserPrompt(source),
                                            TranscriptProbes::lastAssistantMessage(source),
                                            TranscriptProbes::transcriptHasPendingQuestion(source)};
            fuzz::require(fromEnd == foldedFromStart(bytes),
                          "the answers from the end are those from the start");
            break;
        }
        case groups:
            break;
    }
    return 0;
}
