#include "core/transcript/TranscriptIndex.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/transcript/FileSource.h"
#include "core/transcript/JsonLinesReader.h"
#include "core/transcript/TranscriptProbes.h"

namespace kestrine {
namespace {

using nlohmann::json;

constexpr std::size_t chunkSize = 64 * 1024;

// Where the last line feed before `end` is, plus one: the end of the last whole line. Zero when
// there is none.
off_t endOfLastLine(const ByteSource& source, off_t end) {
    std::vector<char> buffer(static_cast<std::size_t>(std::min<off_t>(end, chunkSize)));
    off_t position = end;
    while (position > 0) {
        const auto size = static_cast<std::size_t>(std::min<off_t>(position, chunkSize));
        position -= static_cast<off_t>(size);
        if (!source.readAt(buffer.data(), size, position))
            return 0;
        for (std::size_t i = size; i-- > 0;) {
            if (buffer[i] == '\n')
                return position + static_cast<off_t>(i) + 1;
        }
    }
    return 0;
}

// The answers for the whole lines before `end`, read from the end until all are found.
TranscriptSummary summaryFromEnd(const ByteSource& source, off_t end) {
    TranscriptSummary summary;
    bool prompt = false, reply = false, asks = false;
    JsonLinesReader::forEachRecordFromEnd(source, end, [&](const json& record) {
        if (!prompt) {
            if (auto text = TranscriptProbes::typedPrompt(record)) {
                summary.lastUserPrompt = std::move(text);
                prompt = true;
            }
        }
        if (!reply) {
            if (auto text = TranscriptProbes::replyText(record)) {
                summary.lastAssistantMessage = std::move(*text);
                reply = true;
            }
        }
        if (!asks) {
            if (auto verdict = TranscriptProbes::asksUser(record)) {
                summary.pendingQuestion = *verdict;
                asks = true;
            }
        }
        return !(prompt && reply && asks);
    });
    return summary;
}

}  // namespace

void TranscriptSummary::add(const json& record) {
    if (auto text = TranscriptProbes::typedPrompt(record))
        lastUserPrompt = std::move(text);
    if (auto text = TranscriptProbes::replyText(record))
        lastAssistantMessage = std::move(*text);
    if (auto verdict = TranscriptProbes::asksUser(record))
        pendingQuestion = *verdict;
}

struct TranscriptIndex::Entry {
    std::mutex mutex;
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    // How far the file has been folded in: just after a line feed, or inside a line too long to
    // keep that is being passed over.
    off_t offset = 0;
    bool passingOver = false;
    TranscriptSummary summary;

    // Whether the file is still the one read so far, grown or not.
    bool stillHolds(const FileSource& source) const {
        const struct stat& info = source.file().info();
        if (!known || info.st_dev != device || info.st_ino != inode || info.st_size < offset)
            return false;
        if (offset == 0 || passingOver)
            return true;
        // A file rewritten in place rarely keeps a line feed exactly where the last line ended.
        char before = 0;
        return source.readAt(&before, 1, offset - 1) && before == '\n';
    }

    void startOver(const FileSource& source) {
        known = true;
        device = source.file().info().st_dev;
        inode = source.file().info().st_ino;
        offset = endOfLastLine(source, source.size());
        passingOver = false;
        summary = summaryFromEnd(source, offset);
    }

    // Folds in the whole lines from `offset` to `end`; returns the line still being written.
    std::string readOn(const ByteSource& source, off_t end) {
        std::string line;
        // Most calls find the file as it was, or grown by a record or two.
        std::vector<char> buffer(static_cast<std::size_t>(std::clamp<off_t>(end - offset, 0, chunkSize)));
        off_t position = offset;
        while (position < end) {
            const auto size = static_cast<std::size_t>(std::min<off_t>(end - position, chunkSize));
            if (!source.readAt(buffer.data(), size, position))
                break;
            std::string_view chunk(buffer.data(), size);
            while (!chunk.empty()) {
                const std::size_t feed = chunk.find('\n');
                const std::string_view piece = chunk.substr(0, feed);
                if (!passingOver) {
                    if (line.size() + piece.size() > JsonLinesReader::maximumLineBytes) {
                        passingOver = true;
                        line.clear();
                        line.shrink_to_fit();
                    } else {
                        line.append(piece);
                    }
                }
                if (feed == std::string_view::npos)
                    break;
                if (!passingOver && !line.empty()) {
                    if (auto record = JsonLinesReader::record(line))
                        summary.add(*record);
                }
                line.clear();
                passingOver = false;
                offset = position + static_cast<off_t>(chunk.data() - buffer.data() + feed) + 1;
                chunk.remove_prefix(feed + 1);
            }
            position += static_cast<off_t>(size);
        }
        // A line too long to keep is passed over as far as it has been written.
        if (passingOver)
            offset = position;
        return line;
    }
};

TranscriptIndex::TranscriptIndex(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

TranscriptIndex::~TranscriptIndex() = default;

std::shared_ptr<TranscriptIndex::Entry> TranscriptIndex::entryFor(const std::string& path) {
    const std::lock_guard lock(mutex_);
    if (const auto found = byPath_.find(path); found != byPath_.end()) {
        recent_.splice(recent_.begin(), recent_, found->second);
        return found->second->second;
    }
    recent_.emplace_front(path, std::make_shared<Entry>());
    byPath_[path] = recent_.begin();
    if (recent_.size() > capacity_) {
        byPath_.erase(recent_.back().first);
        recent_.pop_back();
    }
    return recent_.front().second;
}

TranscriptSummary TranscriptIndex::summary(const std::string& path) {
    if (path.empty())
        return {};
    const FileSource source(path);
    if (!source.file().isOpen())
        return {};
    const std::shared_ptr<Entry> entry = entryFor(path);
    const std::lock_guard lock(entry->mutex);
    if (!entry->stillHolds(source))
        entry->startOver(source);
    const std::string unfinished = entry->readOn(source, source.size());
    if (unfinished.empty())
        return entry->summary;
    TranscriptSummary answer = entry->summary;
    if (auto record = JsonLinesReader::record(unfinished))
        answer.add(*record);
    return answer;
}

}  // namespace kestrine
