#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>

namespace kestrine {

// What the hook routes want to know of a session's transcript, answered together.
struct TranscriptSummary {
    // The last prompt the user really typed.
    std::optional<std::string> lastUserPrompt;
    // The text of the agent's most recent reply that has any text.
    std::string lastAssistantMessage;
    // Whether the agent's latest reply asks the user something.
    bool pendingQuestion = false;

    // Folds in the record that follows those folded in so far.
    void add(const nlohmann::json& record);

    bool operator==(const TranscriptSummary&) const = default;
};

// Answers for transcripts that only ever grow, reading each byte about once: per file it keeps the
// answers so far and how far it has read, and a later question reads only what was appended since.
// The first question about a file reads from its end until every answer is found, as the probes
// do. A file that was truncated, shrank or was replaced (another device or inode) is read anew.
// A line still being written counts when it is already a whole record, and is read again next time.
// Safe on any thread; questions about different files do not wait for each other.
class TranscriptIndex {
public:
    // Remembers at most `capacity` files, dropping the one asked about least recently.
    explicit TranscriptIndex(std::size_t capacity = 64);
    ~TranscriptIndex();

    // The answers for the transcript at `path`; empty for an empty path or a file that cannot be read.
    TranscriptSummary summary(const std::string& path);

private:
    struct Entry;
    std::shared_ptr<Entry> entryFor(const std::string& path);

    const std::size_t capacity_;
    std::mutex mutex_;
    // Most recently asked first.
    std::list<std::pair<std::string, std::shared_ptr<Entry>>> recent_;
    std::unordered_map<std::string, std::list<std::pair<std::string, std::shared_ptr<Entry>>>::iterator>
        byPath_;
};

}  // namespace kestrine
