#include "core/transcript/JsonLinesReader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/util/BoundedJson.h"
#include "core/util/Utf8.h"

namespace kestrine {
namespace {

constexpr std::size_t chunkSize = 64 * 1024;

}  // namespace

void JsonLinesReader::forEachLineFromEnd(const ByteSource& source, off_t upTo,
                                         const std::function<bool(std::string_view)>& visit) {
    // Pieces of the line being assembled, rightmost first; a long line spans several chunks. Once the
    // pieces pass the cap they are dropped, and the rest of that line is passed over up to its start.
    std::vector<std::string> pieces;
    std::size_t pending = 0;
    bool tooLong = false;
    std::string line;
    const auto add = [&](const char* data, std::size_t size) {
        if (tooLong)
            return;
        pending += size;
        if (pending > maximumLineBytes) {
            tooLong = true;
            pieces.clear();
            return;
        }
        pieces.emplace_back(data, size);
    };
    const auto emit = [&]() {
        const bool skipped = tooLong;
        tooLong = false;
        pending = 0;
        line.clear();
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
            line += *it;
        pieces.clear();
        return skipped || line.empty() || visit(line);
    };

    // No larger than the file: most questions are asked of small transcripts.
    std::vector<char> buffer(static_cast<std::size_t>(std::min<off_t>(upTo, chunkSize)));
    off_t position = upTo;
    while (position > 0) {
        const std::size_t size = static_cast<std::size_t>(std::min<off_t>(position, chunkSize));
        position -= static_cast<off_t>(size);
        if (!source.readAt(buffer.data(), size, position))
            return;
        std::size_t end = size;
        for (std::size_t i = size; i-- > 0;) {
            if (buffer[i] != '\n')
                continue;
            const std::string_view segment(buffer.data() + i + 1, end - i - 1);
            end = i;
            // A line that lies whole in this chunk is handed over where it is, without a copy.
            if (pieces.empty() && !tooLong) {
                if (!segment.empty() && !visit(segment))
                    return;
                continue;
            }
            add(segment.data(), segment.size());
            if (!emit())
                return;
        }
        // The start of this line is in the chunk before: keep what the buffer will not hold for long.
        add(buffer.data(), end);
    }
    emit();
}

std::optional<nlohmann::json> JsonLinesReader::record(std::string_view line) {
    // Only an object is a record: whatever starts otherwise is passed over without parsing it.
    const std::size_t start = line.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || line[start] != '{')
        return std::nullopt;
    if (!Utf8::isValid(line))
        return std::nullopt;
    std::optional<nlohmann::json> parsed = BoundedJson::parse(line);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return parsed;
}

void JsonLinesReader::forEachRecordFromEnd(const ByteSource& source,
                                           const std::function<bool(const nlohmann::json&)>& visit) {
    forEachRecordFromEnd(source, source.size(), visit);
}

void JsonLinesReader::forEachRecordFromEnd(const ByteSource& source, off_t upTo,
                                           const std::function<bool(const nlohmann::json&)>& visit) {
    forEachLineFromEnd(source, upTo, [&](std::string_view line) {
        const std::optional<nlohmann::json> parsed = record(line);
        return !parsed || visit(*parsed);
    });
}

}  // namespace kestrine
